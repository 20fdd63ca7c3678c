// Russian texts of the interface. Keys it lacks show in English.
const ru = {
  "common": {
    "cancel": "Отмена",
    "save": "Сохранить",
    "saving": "Сохранение…",
    "loading": "Загрузка…",
    "add": "Добавить",
    "refresh": "Обновить",
    "optional": "необязательно",
    "selectAll": "Выбрать все",
    "deselectAll": "Снять выбор",
    "browse": "Обзор",
    "ok": "ОК",
    "stop": "Остановить",
    "start": "Запустить",
    "up": "Вверх",
    "close": "Закрыть",
    "edit": "Изменить",
    "delete": "Удалить",
    "confirm": "Подтвердить"
  },
  "welcome": {
    "title": "KelvorSSH",
    "subtitle": "для разработчиков, которые двигаются быстро",
    "action": {
      "browseHosts": "Открыть список хостов"
    }
  },
  "sidebar": {
    "nav": {
      "home": "Главная",
      "shortcodes": "Сокращения",
      "settings": "Настройки",
      "hosts": "Хосты"
    },
    "panel": {
      "hostsHeading": "Хосты",
      "collapseAll": "Свернуть все группы",
      "expandAll": "Развернуть все группы",
      "importHosts": "Импорт хостов из файла",
      "exportHosts": "Экспорт хостов в файл",
      "newHost": "Новый хост"
    },
    "import": {
      "success": "{count, plural, one {Импортирован # хост} few {Импортировано # хоста} many {Импортировано # хостов} other {Импортировано # хоста}}",
      "failed": "Ошибка импорта"
    }
  },
  "statusBar": {
    "connected": "{count, plural, =0 {0 подключено} one {# подключён} few {# подключено} many {# подключено} other {# подключено}}"
  },
  "hostForm": {
    "editTitle": "Изменить хост",
    "newTitle": "Новый хост",
    "field": {
      "name": "Имя",
      "hostIp": "Хост / IP",
      "port": "Порт",
      "username": "Имя пользователя",
      "authentication": "Аутентификация",
      "password": "Пароль",
      "privateKeyFile": "Файл закрытого ключа",
      "keyPassphrase": "Парольная фраза ключа",
      "certFile": "Файл сертификата",
      "group": "Группа",
      "color": "Цвет"
    },
    "authType": {
      "password": "Пароль",
      "sshKey": "SSH-ключ",
      "sshAgent": "SSH-агент",
      "certificate": "Сертификат"
    },
    "agentHint": "Используется запущенный SSH-агент (SSH_AUTH_SOCK).",
    "test": {
      "success": "Подключение успешно!"
    },
    "action": {
      "testConnection": "Проверить подключение",
      "testing": "Проверка…"
    }
  },
  "hostList": {
    "search": {
      "placeholder": "Поиск хостов…"
    },
    "action": {
      "cancelSelection": "Отменить выбор",
      "more": "Ещё",
      "selectHosts": "Выбрать хосты"
    },
    "empty": {
      "noHosts": "Хостов пока нет. Нажмите +, чтобы добавить.",
      "noMatches": "Подходящих хостов нет."
    },
    "bulk": {
      "selected": "{count, plural, one {Выбран #} few {Выбрано #} many {Выбрано #} other {Выбрано #}}",
      "confirmDelete": "Подтвердить удаление",
      "delete": "{count, plural, one {Удалить #} few {Удалить #} many {Удалить #} other {Удалить #}}"
    },
    "menu": {
      "newTerminal": "Новый терминал",
      "openSFTP": "Открыть SFTP",
      "portForwards": "Проброс портов",
      "disconnect": "Отключить",
      "connect": "Подключить",
      "edit": "Изменить",
      "export": "Экспорт",
      "select": "Выбрать",
      "delete": "Удалить",
      "lock": "Заблокировать",
      "unlock": "Разблокировать"
    }
  },
  "trustModal": {
    "title": "Неизвестный хост",
    "subtitle": "Подлинность <b>{hostname}</b> не может быть установлена.",
    "fingerprintLabel": "Отпечаток хоста (SHA-256)",
    "body": "Вы уверены, что хотите продолжить подключение? Этот отпечаток будет сохранён в списке известных хостов.",
    "action": {
      "trustAndConnect": "Доверять и подключиться"
    }
  },
  "exportModal": {
    "title": "Экспорт SSH-хостов",
    "selectionCount": "Выбрано {selected} из {total} {total, plural, one {хоста} few {хостов} many {хостов} other {хоста}}",
    "empty": "Нет хостов для экспорта.",
    "includeSecrets": {
      "label": "Включить пароли и парольные фразы",
      "warning": "Внимание: учётные данные будут сохранены в файле экспорта открытым текстом. Храните файл в надёжном месте."
    },
    "action": {
      "export": "Экспортировать"
    }
  },
  "settings": {
    "title": "Настройки",
    "section": {
      "general": "Общие",
      "editor": "Редактор",
      "terminal": "Терминал",
      "clipboard": "Буфер обмена",
      "sound": "Звук",
      "startup": "Запуск",
      "privacy": "Конфиденциальность и безопасность",
      "integrations": "Интеграции"
    },
    "general": {
      "theme": "Тема",
      "language": "Язык",
      "fontSize": "Размер шрифта"
    },
    "theme": {
      "dark": "Тёмная",
      "light": "Светлая"
    },
    "editor": {
      "colorScheme": "Цветовая схема",
      "keyBindings": "Сочетания клавиш",
      "keymap": {
        "default": "По умолчанию"
      }
    },
    "terminal": {
      "fontSize": "Размер шрифта"
    },
    "transfers": {
      "connections": "Соединений на большую передачу",
      "connectionsHint": "В быстрых сетях больше соединений может ускорить передачу; каждое входит в систему заново."
    },
    "clipboard": {
      "copyOnSelect": "Копировать при выделении",
      "copyWithFormatting": "Копировать с форматированием",
      "bracketedPaste": "Вставка в скобках",
      "bracketedPasteHint": "(требуется поддержка оболочки)",
      "bracketedPasteDesc": "Предотвращает случайное выполнение вставленных команд",
      "warnMultiLine": "Предупреждать о многострочной вставке",
      "warnMultiLineDesc": "Запрашивать подтверждение при вставке нескольких строк",
      "trimOnCopy": "Удалять пробелы и переводы строк",
      "trimOnCopyDesc": "Удалять пробелы и переводы строк по краям копируемого текста"
    },
    "sound": {
      "termBell": "Звонок терминала",
      "bell": {
        "off": "Выкл.",
        "visual": "Визуальный",
        "audible": "Звуковой"
      }
    },
    "startup": {
      "autoOpenTerminal": "Открывать терминал при запуске",
      "restoreTabsOnStart": "Восстанавливать вкладки терминала при запуске"
    },
    "privacy": {
      "secureMode": "Безопасный режим",
      "secureModeDesc": "Размывать окно при блокировке",
      "inactivityTimeout": "Тайм-аут бездействия",
      "timeout": {
        "never": "Никогда",
        "30s": "30 секунд",
        "1m": "1 минута",
        "2m": "2 минуты",
        "5m": "5 минут",
        "10m": "10 минут",
        "30m": "30 минут"
      },
      "passwordMismatch": "Пароли не совпадают",
      "passwordSaveFailed": "Не удалось сохранить пароль",
      "lockOnFocusLoss": "Блокировать при потере фокуса",
      "lockOnFocusLossDesc": "Блокировать, когда приложение перестаёт быть активным окном",
      "setUnlockPassword": "Задать пароль разблокировки",
      "changeUnlockPassword": "Изменить пароль разблокировки",
      "newPasswordPlaceholder": "Новый пароль",
      "confirmPasswordPlaceholder": "Подтвердите пароль",
      "passwordSaved": "Пароль сохранён",
      "savePassword": "Сохранить пароль",
      "clearPassword": "Удалить пароль"
    },
    "integrations": {
      "shareWithKelvorDB": "Делиться с KelvorDB",
      "shareWithKelvorDBDesc": "Разрешить KelvorDB импортировать ваши SSH-хосты при создании туннельных подключений"
    }
  },
  "shortcodes": {
    "title": "Сокращения",
    "subtitle": "введите #триггер в любом терминале и нажмите Enter",
    "empty": "Сокращений пока нет.",
    "form": {
      "triggerPlaceholder": "триггер",
      "descriptionPlaceholder": "описание (необязательно)",
      "commandPlaceholder": "команда для выполнения"
    },
    "column": {
      "trigger": "Триггер",
      "description": "Описание",
      "command": "Команда"
    },
    "action": {
      "edit": "Изменить сокращение"
    },
    "error": {
      "triggerRequired": "Укажите триггер",
      "commandRequired": "Укажите команду",
      "saveFailed": "Не удалось сохранить"
    }
  },
  "sftp": {
    "pane": {
      "local": "Локально",
      "remote": "Удалённо"
    },
    "column": {
      "name": "Имя",
      "size": "Размер",
      "modified": "Изменён",
      "permissions": "Права"
    },
    "action": {
      "upload": "Загрузить",
      "uploadBtn": "Загрузить выбранное",
      "download": "Скачать",
      "downloadBtn": "Скачать выбранное",
      "newFolder": "Новая папка",
      "newFile": "Новый файл"
    },
    "status": {
      "transferring": "Передача {name}…"
    },
    "modal": {
      "rename": "Переименовать",
      "newName": "Новое имя",
      "newFolder": "Новая папка",
      "folderName": "Имя папки",
      "newFile": "Новый файл",
      "fileName": "Имя файла"
    },
    "confirm": {
      "delete": "Удалить {name}?"
    },
    "error": {
      "uploadFailed": "Ошибка загрузки: {message}",
      "downloadFailed": "Ошибка скачивания: {message}",
      "deleteFailed": "Ошибка удаления: {message}",
      "renameFailed": "Ошибка переименования: {message}",
      "failed": "Операция не выполнена: {message}"
    },
    "context": {
      "uploadToRemote": "Загрузить на сервер",
      "downloadToLocal": "Скачать локально",
      "openInEditor": "Открыть в редакторе",
      "chmod": "Изменить права",
      "chown": "Изменить владельца",
      "rename": "Переименовать",
      "delete": "Удалить"
    }
  },
  "chmodModal": {
    "titleChmod": "Изменить права",
    "titleChown": "Изменить владельца",
    "warning": "Будут изменены права выбранного элемента.",
    "warningRecursive": "Будут изменены также все элементы внутри папки.",
    "octalMode": "Восьмеричный режим",
    "octalError": "Введите три или четыре восьмеричные цифры",
    "uid": "ID пользователя",
    "gid": "ID группы",
    "applyRecursively": "Применить рекурсивно",
    "allNestedContents": "Всё вложенное содержимое",
    "applyTo": "Применить к",
    "applyToOptions": {
      "all": "Файлы и папки",
      "filesOnly": "Только файлы",
      "dirsOnly": "Только папки"
    },
    "error": {
      "invalidOctal": "Неверный восьмеричный режим",
      "invalidUidGid": "Неверный ID пользователя или группы"
    },
    "action": {
      "apply": "Применить",
      "applying": "Применение…"
    }
  },
  "forward": {
    "title": "Проброс портов",
    "empty": "Пробросов портов пока нет.",
    "section": {
      "active": "Активные",
      "saved": "Сохранённые"
    },
    "action": {
      "newForward": "Новый проброс",
      "update": "Обновить",
      "save": "Сохранить"
    },
    "form": {
      "editTitle": "Изменить проброс",
      "newTitle": "Новый проброс",
      "direction": "Направление",
      "localToRemote": "Локальный → Удалённый",
      "remoteToLocal": "Удалённый → Локальный",
      "label": "Метка",
      "labelOptional": "Метка (необязательно)",
      "labelPlaceholder": "Туннель к базе данных",
      "localHost": "Локальный хост",
      "localPort": "Локальный порт",
      "remoteHost": "Удалённый хост",
      "remotePort": "Удалённый порт",
      "autoStart": "Запускать при подключении"
    },
    "status": {
      "started": "Проброс запущен",
      "stopped": "Проброс остановлен",
      "deleted": "Проброс удалён",
      "updated": "Проброс обновлён",
      "saved": "Проброс сохранён"
    },
    "error": {
      "loadFailed": "Не удалось загрузить пробросы",
      "startFailed": "Не удалось запустить проброс",
      "stopFailed": "Не удалось остановить проброс",
      "deleteFailed": "Не удалось удалить проброс",
      "remoteHostRequired": "Укажите удалённый хост",
      "localPortInvalid": "Локальный порт должен быть от 1 до 65535",
      "remotePortInvalid": "Удалённый порт должен быть от 1 до 65535"
    }
  },
  "editor": {
    "unsaved": "Несохранённые изменения",
    "fileTooLarge": "Файл слишком большой",
    "fileTooLargeDesc": "Этот файл слишком велик для открытия в редакторе.",
    "action": {
      "save": "Сохранить",
      "saving": "Сохранение…"
    },
    "error": {
      "saveFailed": "Не удалось сохранить: {message}"
    }
  }
};

export default ru;
