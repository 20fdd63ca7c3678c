// Mongolian texts of the interface. Keys it lacks show in English.
const mn = {
  "common": {
    "cancel": "Цуцлах",
    "save": "Хадгалах",
    "saving": "Хадгалж байна…",
    "loading": "Ачаалж байна…",
    "add": "Нэмэх",
    "refresh": "Шинэчлэх",
    "optional": "заавал биш",
    "selectAll": "Бүгдийг сонгох",
    "deselectAll": "Сонголтыг арилгах",
    "browse": "Хайх",
    "ok": "OK",
    "stop": "Зогсоох",
    "start": "Эхлүүлэх",
    "up": "Дээш",
    "close": "Хаах",
    "edit": "Засах",
    "delete": "Устгах",
    "confirm": "Баталгаажуулах"
  },
  "welcome": {
    "title": "KelvorSSH",
    "subtitle": "хурдан ажилладаг хөгжүүлэгчдэд зориулав",
    "action": {
      "browseHosts": "Хостуудыг харах"
    }
  },
  "sidebar": {
    "nav": {
      "home": "Нүүр",
      "shortcodes": "Товч кодууд",
      "settings": "Тохиргоо",
      "hosts": "Хостууд"
    },
    "panel": {
      "hostsHeading": "Хостууд",
      "collapseAll": "Бүх бүлгийг хураах",
      "expandAll": "Бүх бүлгийг дэлгэх",
      "importHosts": "Файлаас хост импортлох",
      "exportHosts": "Хостуудыг файл руу экспортлох",
      "newHost": "Шинэ хост"
    },
    "import": {
      "success": "{count, plural, one {# хост импортлолоо} other {# хост импортлолоо}}",
      "failed": "Импорт амжилтгүй боллоо"
    }
  },
  "statusBar": {
    "connected": "{count, plural, =0 {0 холбогдсон} one {# холбогдсон} other {# холбогдсон}}"
  },
  "hostForm": {
    "editTitle": "Хост засах",
    "newTitle": "Шинэ хост",
    "field": {
      "name": "Нэр",
      "hostIp": "Хост / IP",
      "port": "Порт",
      "username": "Хэрэглэгчийн нэр",
      "authentication": "Баталгаажуулалт",
      "password": "Нууц үг",
      "privateKeyFile": "Хувийн түлхүүрийн файл",
      "keyPassphrase": "Түлхүүрийн нууц хэллэг",
      "certFile": "Гэрчилгээний файл",
      "group": "Бүлэг",
      "color": "Өнгө"
    },
    "authType": {
      "password": "Нууц үг",
      "sshKey": "SSH түлхүүр",
      "sshAgent": "SSH агент",
      "certificate": "Гэрчилгээ"
    },
    "agentHint": "Ажиллаж буй SSH агентыг (SSH_AUTH_SOCK) ашиглана.",
    "test": {
      "success": "Холболт амжилттай!"
    },
    "action": {
      "testConnection": "Холболт шалгах",
      "testing": "Шалгаж байна…"
    }
  },
  "hostList": {
    "search": {
      "placeholder": "Хост хайх…"
    },
    "action": {
      "cancelSelection": "Сонголтыг цуцлах",
      "more": "Бусад",
      "selectHosts": "Хост сонгох"
    },
    "empty": {
      "noHosts": "Одоогоор хост алга. Нэмэхийн тулд + дарна уу.",
      "noMatches": "Тохирох хост алга."
    },
    "bulk": {
      "selected": "{count, plural, one {# сонгосон} other {# сонгосон}}",
      "confirmDelete": "Устгахыг батлах",
      "delete": "{count, plural, one {# устгах} other {# устгах}}"
    },
    "menu": {
      "newTerminal": "Шинэ терминал",
      "openSFTP": "SFTP нээх",
      "portForwards": "Порт дамжуулалт",
      "disconnect": "Салгах",
      "connect": "Холбогдох",
      "edit": "Засах",
      "export": "Экспортлох",
      "select": "Сонгох",
      "delete": "Устгах",
      "lock": "Түгжих",
      "unlock": "Түгжээ тайлах"
    }
  },
  "trustModal": {
    "title": "Үл мэдэгдэх хост",
    "subtitle": "<b>{hostname}</b>-ийн жинхэнэ эсэхийг тогтоох боломжгүй.",
    "fingerprintLabel": "Хостын хурууны хээ (SHA-256)",
    "body": "Та үргэлжлүүлэн холбогдохдоо итгэлтэй байна уу? Энэ хурууны хээ таны мэдэгдэж буй хостуудад хадгалагдана.",
    "action": {
      "trustAndConnect": "Итгэж холбогдох"
    }
  },
  "exportModal": {
    "title": "SSH хост экспортлох",
    "selectionCount": "{total} {total, plural, one {хостоос} other {хостоос}} {selected} сонгосон",
    "empty": "Экспортлох хост олдсонгүй.",
    "includeSecrets": {
      "label": "Нууц үг болон түлхүүрийн нууц хэллэгийг оруулах",
      "warning": "Анхаар: нэвтрэх мэдээлэл экспортын файлд энгийн текстээр хадгалагдана. Файлыг аюулгүй хадгална уу."
    },
    "action": {
      "export": "Экспортлох"
    }
  },
  "settings": {
    "title": "Тохиргоо",
    "section": {
      "general": "Ерөнхий",
      "editor": "Засварлагч",
      "terminal": "Терминал",
      "clipboard": "Санах ой",
      "sound": "Дуу",
      "startup": "Эхлэл",
      "privacy": "Нууцлал ба аюулгүй байдал",
      "integrations": "Холболтууд"
    },
    "general": {
      "theme": "Загвар",
      "language": "Хэл",
      "fontSize": "Фонтын хэмжээ"
    },
    "theme": {
      "dark": "Бараан",
      "light": "Цайвар"
    },
    "editor": {
      "colorScheme": "Өнгөний схем",
      "keyBindings": "Товчлуурын холбоос",
      "keymap": {
        "default": "Үндсэн"
      }
    },
    "terminal": {
      "fontSize": "Фонтын хэмжээ"
    },
    "transfers": {
      "connections": "Том дамжуулалт тутмын холболт",
      "connectionsHint": "Хурдан сүлжээнд олон холболт илүү хурдан байж болно; холболт бүр дахин нэвтэрнэ."
    },
    "clipboard": {
      "copyOnSelect": "Сонгоход хуулах",
      "copyWithFormatting": "Форматтай хуулах",
      "bracketedPaste": "Хаалтан буулгалт",
      "bracketedPasteHint": "(shell-ийн дэмжлэг шаардлагатай)",
      "bracketedPasteDesc": "Буулгасан тушаал санамсаргүй ажиллахаас сэргийлнэ",
      "warnMultiLine": "Олон мөр буулгахад анхааруулах",
      "warnMultiLineDesc": "Олон мөр буулгахад баталгаажуулах цонх харуулна",
      "trimOnCopy": "Хоосон зай, мөр шилжилтийг арилгах",
      "trimOnCopyDesc": "Хуулсан текстийн эргэн тойрны хоосон зай, мөр шилжилтийг арилгана"
    },
    "sound": {
      "termBell": "Терминалын хонх",
      "bell": {
        "off": "Унтраах",
        "visual": "Дүрсээр",
        "audible": "Дуугаар"
      }
    },
    "startup": {
      "autoOpenTerminal": "Апп эхлэхэд терминал автоматаар нээх",
      "restoreTabsOnStart": "Апп эхлэхэд терминалын табуудыг сэргээх"
    },
    "privacy": {
      "secureMode": "Аюулгүй горим",
      "secureModeDesc": "Түгжигдсэн үед цонхыг бүдгэрүүлэх",
      "inactivityTimeout": "Идэвхгүй байдлын хугацаа",
      "timeout": {
        "never": "Хэзээ ч үгүй",
        "30s": "30 секунд",
        "1m": "1 минут",
        "2m": "2 минут",
        "5m": "5 минут",
        "10m": "10 минут",
        "30m": "30 минут"
      },
      "passwordMismatch": "Нууц үг таарахгүй байна",
      "passwordSaveFailed": "Нууц үгийг хадгалж чадсангүй",
      "lockOnFocusLoss": "Фокус алдахад түгжих",
      "lockOnFocusLossDesc": "Апп идэвхтэй цонх байхаа болиход түгжинэ",
      "setUnlockPassword": "Түгжээ тайлах нууц үг тохируулах",
      "changeUnlockPassword": "Түгжээ тайлах нууц үг солих",
      "newPasswordPlaceholder": "Шинэ нууц үг",
      "confirmPasswordPlaceholder": "Нууц үгээ баталгаажуулах",
      "passwordSaved": "Нууц үг хадгалагдлаа",
      "savePassword": "Нууц үг хадгалах",
      "clearPassword": "Нууц үг устгах"
    },
    "integrations": {
      "shareWithKelvorDB": "KelvorDB-тэй хуваалцах",
      "shareWithKelvorDBDesc": "Туннель холболт үүсгэх үед KelvorDB-д таны SSH хостуудыг импортлохыг зөвшөөрөх"
    }
  },
  "shortcodes": {
    "title": "Товч кодууд",
    "subtitle": "дурын терминалд #гох бичээд Enter дарна уу",
    "empty": "Одоогоор товч код алга.",
    "form": {
      "triggerPlaceholder": "гох",
      "descriptionPlaceholder": "тайлбар (заавал биш)",
      "commandPlaceholder": "ажиллуулах тушаал"
    },
    "column": {
      "trigger": "Гох",
      "description": "Тайлбар",
      "command": "Тушаал"
    },
    "action": {
      "edit": "Товч код засах"
    },
    "error": {
      "triggerRequired": "Гох шаардлагатай",
      "commandRequired": "Тушаал шаардлагатай",
      "saveFailed": "Хадгалж чадсангүй"
    }
  },
  "sftp": {
    "pane": {
      "local": "Дотоод",
      "remote": "Алсын"
    },
    "column": {
      "name": "Нэр",
      "size": "Хэмжээ",
      "modified": "Өөрчилсөн",
      "permissions": "Эрх"
    },
    "action": {
      "upload": "Байршуулах",
      "uploadBtn": "Сонгосныг байршуулах",
      "download": "Татах",
      "downloadBtn": "Сонгосныг татах",
      "newFolder": "Шинэ хавтас",
      "newFile": "Шинэ файл"
    },
    "status": {
      "transferring": "{name} дамжуулж байна…"
    },
    "modal": {
      "rename": "Нэр өөрчлөх",
      "newName": "Шинэ нэр",
      "newFolder": "Шинэ хавтас",
      "folderName": "Хавтасны нэр",
      "newFile": "Шинэ файл",
      "fileName": "Файлын нэр"
    },
    "confirm": {
      "delete": "{name}-г устгах уу?"
    },
    "error": {
      "uploadFailed": "Байршуулалт амжилтгүй: {message}",
      "downloadFailed": "Татаж авалт амжилтгүй: {message}",
      "deleteFailed": "Устгалт амжилтгүй: {message}",
      "renameFailed": "Нэр өөрчлөлт амжилтгүй: {message}",
      "failed": "Үйлдэл амжилтгүй: {message}"
    },
    "context": {
      "uploadToRemote": "Алсын сервер рүү байршуулах",
      "downloadToLocal": "Дотоод руу татах",
      "openInEditor": "Засварлагчид нээх",
      "chmod": "Эрх өөрчлөх",
      "chown": "Эзэмшигч өөрчлөх",
      "rename": "Нэр өөрчлөх",
      "delete": "Устгах"
    }
  },
  "chmodModal": {
    "titleChmod": "Эрх өөрчлөх",
    "titleChown": "Эзэмшигч өөрчлөх",
    "warning": "Энэ нь сонгосон зүйлийн эрхийг өөрчилнө.",
    "warningRecursive": "Энэ нь хавтас доторх бүх зүйлийг мөн өөрчилнө.",
    "octalMode": "Наймтын горим",
    "octalError": "Гурав эсвэл дөрвөн наймтын орон оруулна уу",
    "uid": "Хэрэглэгчийн ID",
    "gid": "Бүлгийн ID",
    "applyRecursively": "Дотор нь бүгдэд хэрэгжүүлэх",
    "allNestedContents": "Доторх бүх агуулга",
    "applyTo": "Хэрэгжүүлэх",
    "applyToOptions": {
      "all": "Файл ба хавтас",
      "filesOnly": "Зөвхөн файл",
      "dirsOnly": "Зөвхөн хавтас"
    },
    "error": {
      "invalidOctal": "Наймтын горим буруу байна",
      "invalidUidGid": "Хэрэглэгч эсвэл бүлгийн ID буруу байна"
    },
    "action": {
      "apply": "Хэрэгжүүлэх",
      "applying": "Хэрэгжүүлж байна…"
    }
  },
  "forward": {
    "title": "Порт дамжуулалт",
    "empty": "Одоогоор порт дамжуулалт алга.",
    "section": {
      "active": "Идэвхтэй",
      "saved": "Хадгалсан"
    },
    "action": {
      "newForward": "Шинэ дамжуулалт",
      "update": "Шинэчлэх",
      "save": "Хадгалах"
    },
    "form": {
      "editTitle": "Дамжуулалт засах",
      "newTitle": "Шинэ дамжуулалт",
      "direction": "Чиглэл",
      "localToRemote": "Дотоод → Алсын",
      "remoteToLocal": "Алсын → Дотоод",
      "label": "Шошго",
      "labelOptional": "Шошго (заавал биш)",
      "labelPlaceholder": "Өгөгдлийн сангийн туннель",
      "localHost": "Дотоод хост",
      "localPort": "Дотоод порт",
      "remoteHost": "Алсын хост",
      "remotePort": "Алсын порт",
      "autoStart": "Холбогдоход эхлүүлэх"
    },
    "status": {
      "started": "Дамжуулалт эхэллээ",
      "stopped": "Дамжуулалт зогслоо",
      "deleted": "Дамжуулалт устгагдлаа",
      "updated": "Дамжуулалт шинэчлэгдлээ",
      "saved": "Дамжуулалт хадгалагдлаа"
    },
    "error": {
      "loadFailed": "Дамжуулалтуудыг ачаалж чадсангүй",
      "startFailed": "Дамжуулалтыг эхлүүлж чадсангүй",
      "stopFailed": "Дамжуулалтыг зогсоож чадсангүй",
      "deleteFailed": "Дамжуулалтыг устгаж чадсангүй",
      "remoteHostRequired": "Алсын хост шаардлагатай",
      "localPortInvalid": "Дотоод порт 1-ээс 65535 хооронд байх ёстой",
      "remotePortInvalid": "Алсын порт 1-ээс 65535 хооронд байх ёстой"
    }
  },
  "editor": {
    "unsaved": "Хадгалаагүй өөрчлөлт",
    "fileTooLarge": "Файл хэт том",
    "fileTooLargeDesc": "Энэ файл засварлагчид нээхэд хэт том байна.",
    "action": {
      "save": "Хадгалах",
      "saving": "Хадгалж байна…"
    },
    "error": {
      "saveFailed": "Хадгалж чадсангүй: {message}"
    }
  }
};

export default mn;
