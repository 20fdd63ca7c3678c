// Polish texts of the interface. Keys it lacks show in English.
const pl = {
  "common": {
    "cancel": "Anuluj",
    "save": "Zapisz",
    "saving": "Zapisywanie…",
    "loading": "Wczytywanie…",
    "add": "Dodaj",
    "refresh": "Odśwież",
    "optional": "opcjonalnie",
    "selectAll": "Zaznacz wszystko",
    "deselectAll": "Odznacz wszystko",
    "browse": "Przeglądaj",
    "ok": "OK",
    "stop": "Zatrzymaj",
    "start": "Uruchom",
    "up": "W górę",
    "close": "Zamknij",
    "edit": "Edytuj",
    "delete": "Usuń",
    "confirm": "Potwierdź"
  },
  "welcome": {
    "title": "KelvorSSH",
    "subtitle": "stworzony dla programistów, którzy działają szybko",
    "action": {
      "browseHosts": "Przeglądaj hosty"
    }
  },
  "sidebar": {
    "nav": {
      "home": "Start",
      "shortcodes": "Skróty",
      "settings": "Ustawienia",
      "hosts": "Hosty"
    },
    "panel": {
      "hostsHeading": "Hosty",
      "collapseAll": "Zwiń wszystkie grupy",
      "expandAll": "Rozwiń wszystkie grupy",
      "importHosts": "Importuj hosty z pliku",
      "exportHosts": "Eksportuj hosty do pliku",
      "newHost": "Nowy host"
    },
    "import": {
      "success": "{count, plural, one {Zaimportowano # host} few {Zaimportowano # hosty} many {Zaimportowano # hostów} other {Zaimportowano # hosta}}",
      "failed": "Import nie powiódł się"
    }
  },
  "statusBar": {
    "connected": "{count, plural, =0 {0 połączonych} one {# połączony} few {# połączone} many {# połączonych} other {# połączonego}}"
  },
  "hostForm": {
    "editTitle": "Edytuj host",
    "newTitle": "Nowy host",
    "field": {
      "name": "Nazwa",
      "hostIp": "Host / IP",
      "port": "Port",
      "username": "Nazwa użytkownika",
      "authentication": "Uwierzytelnianie",
      "password": "Hasło",
      "privateKeyFile": "Plik klucza prywatnego",
      "keyPassphrase": "Hasło klucza",
      "certFile": "Plik certyfikatu",
      "group": "Grupa",
      "color": "Kolor"
    },
    "authType": {
      "password": "Hasło",
      "sshKey": "Klucz SSH",
      "sshAgent": "Agent SSH",
      "certificate": "Certyfikat"
    },
    "agentHint": "Używa działającego agenta SSH (SSH_AUTH_SOCK).",
    "test": {
      "success": "Połączenie udane!"
    },
    "action": {
      "testConnection": "Testuj połączenie",
      "testing": "Testowanie…"
    }
  },
  "hostList": {
    "search": {
      "placeholder": "Szukaj hostów…"
    },
    "action": {
      "cancelSelection": "Anuluj zaznaczenie",
      "more": "Więcej",
      "selectHosts": "Zaznacz hosty"
    },
    "empty": {
      "noHosts": "Brak hostów. Kliknij +, aby dodać pierwszy.",
      "noMatches": "Brak pasujących hostów."
    },
    "bulk": {
      "selected": "{count, plural, one {# zaznaczony} few {# zaznaczone} many {# zaznaczonych} other {# zaznaczonego}}",
      "confirmDelete": "Potwierdź usunięcie",
      "delete": "{count, plural, one {Usuń #} few {Usuń #} many {Usuń #} other {Usuń #}}"
    },
    "menu": {
      "newTerminal": "Nowy terminal",
      "openSFTP": "Otwórz SFTP",
      "portForwards": "Przekierowania portów",
      "disconnect": "Rozłącz",
      "connect": "Połącz",
      "edit": "Edytuj",
      "export": "Eksportuj",
      "select": "Zaznacz",
      "delete": "Usuń",
      "lock": "Zablokuj",
      "unlock": "Odblokuj"
    }
  },
  "trustModal": {
    "title": "Nieznany host",
    "subtitle": "Nie można potwierdzić autentyczności <b>{hostname}</b>.",
    "fingerprintLabel": "Odcisk palca hosta (SHA-256)",
    "body": "Czy na pewno chcesz kontynuować łączenie? Ten odcisk palca zostanie zapisany na liście znanych hostów.",
    "action": {
      "trustAndConnect": "Zaufaj i połącz"
    }
  },
  "exportModal": {
    "title": "Eksportuj hosty SSH",
    "selectionCount": "Zaznaczono {selected} z {total} {total, plural, one {hosta} few {hostów} many {hostów} other {hosta}}",
    "empty": "Nie znaleziono hostów do eksportu.",
    "includeSecrets": {
      "label": "Dołącz hasła i hasła kluczy",
      "warning": "Uwaga: dane logowania zostaną zapisane w pliku eksportu jako zwykły tekst. Przechowuj plik bezpiecznie."
    },
    "action": {
      "export": "Eksportuj"
    }
  },
  "settings": {
    "title": "Ustawienia",
    "section": {
      "general": "Ogólne",
      "editor": "Edytor",
      "terminal": "Terminal",
      "clipboard": "Schowek",
      "sound": "Dźwięk",
      "startup": "Uruchamianie",
      "privacy": "Prywatność i bezpieczeństwo",
      "integrations": "Integracje"
    },
    "general": {
      "theme": "Motyw",
      "language": "Język",
      "fontSize": "Rozmiar czcionki"
    },
    "theme": {
      "dark": "Ciemny",
      "light": "Jasny"
    },
    "editor": {
      "colorScheme": "Schemat kolorów",
      "keyBindings": "Skróty klawiszowe",
      "keymap": {
        "default": "Domyślne"
      }
    },
    "terminal": {
      "fontSize": "Rozmiar czcionki"
    },
    "transfers": {
      "connections": "Połączenia na duży transfer",
      "connectionsHint": "Więcej połączeń może być szybsze w szybkich sieciach; każde loguje się ponownie."
    },
    "clipboard": {
      "copyOnSelect": "Kopiuj przy zaznaczeniu",
      "copyWithFormatting": "Kopiuj z formatowaniem",
      "bracketedPaste": "Wklejanie w nawiasach",
      "bracketedPasteHint": "(wymaga obsługi przez powłokę)",
      "bracketedPasteDesc": "Zapobiega przypadkowemu wykonaniu wklejonych poleceń",
      "warnMultiLine": "Ostrzegaj przy wklejaniu wielu wierszy",
      "warnMultiLineDesc": "Pokaż potwierdzenie przy wklejaniu wielu wierszy",
      "trimOnCopy": "Usuwaj spacje i znaki nowego wiersza",
      "trimOnCopyDesc": "Usuwa spacje i znaki nowego wiersza wokół kopiowanego tekstu"
    },
    "sound": {
      "termBell": "Dzwonek terminala",
      "bell": {
        "off": "Wyłączony",
        "visual": "Wizualny",
        "audible": "Dźwiękowy"
      }
    },
    "startup": {
      "autoOpenTerminal": "Otwieraj terminal przy starcie aplikacji",
      "restoreTabsOnStart": "Przywracaj karty terminala przy starcie"
    },
    "privacy": {
      "secureMode": "Tryb bezpieczny",
      "secureModeDesc": "Rozmyj okno, gdy jest zablokowane",
      "inactivityTimeout": "Limit czasu bezczynności",
      "timeout": {
        "never": "Nigdy",
        "30s": "30 sekund",
        "1m": "1 minuta",
        "2m": "2 minuty",
        "5m": "5 minut",
        "10m": "10 minut",
        "30m": "30 minut"
      },
      "passwordMismatch": "Hasła nie są zgodne",
      "passwordSaveFailed": "Nie udało się zapisać hasła",
      "lockOnFocusLoss": "Blokuj po utracie fokusu",
      "lockOnFocusLossDesc": "Blokuj, gdy aplikacja przestaje być aktywnym oknem",
      "setUnlockPassword": "Ustaw hasło odblokowania",
      "changeUnlockPassword": "Zmień hasło odblokowania",
      "newPasswordPlaceholder": "Nowe hasło",
      "confirmPasswordPlaceholder": "Potwierdź hasło",
      "passwordSaved": "Hasło zapisane",
      "savePassword": "Zapisz hasło",
      "clearPassword": "Usuń hasło"
    },
    "integrations": {
      "shareWithKelvorDB": "Udostępnij KelvorDB",
      "shareWithKelvorDBDesc": "Pozwól KelvorDB importować Twoje hosty SSH przy tworzeniu połączeń tunelowanych"
    }
  },
  "shortcodes": {
    "title": "Skróty",
    "subtitle": "wpisz #wyzwalacz w dowolnym terminalu i naciśnij Enter",
    "empty": "Brak skrótów.",
    "form": {
      "triggerPlaceholder": "wyzwalacz",
      "descriptionPlaceholder": "opis (opcjonalnie)",
      "commandPlaceholder": "polecenie do wykonania"
    },
    "column": {
      "trigger": "Wyzwalacz",
      "description": "Opis",
      "command": "Polecenie"
    },
    "action": {
      "edit": "Edytuj skrót"
    },
    "error": {
      "triggerRequired": "Wyzwalacz jest wymagany",
      "commandRequired": "Polecenie jest wymagane",
      "saveFailed": "Nie udało się zapisać"
    }
  },
  "sftp": {
    "pane": {
      "local": "Lokalne",
      "remote": "Zdalne"
    },
    "column": {
      "name": "Nazwa",
      "size": "Rozmiar",
      "modified": "Zmodyfikowano",
      "permissions": "Uprawnienia"
    },
    "action": {
      "upload": "Wyślij",
      "uploadBtn": "Wyślij zaznaczone",
      "download": "Pobierz",
      "downloadBtn": "Pobierz zaznaczone",
      "newFolder": "Nowy folder",
      "newFile": "Nowy plik"
    },
    "status": {
      "transferring": "Przesyłanie {name}…"
    },
    "modal": {
      "rename": "Zmień nazwę",
      "newName": "Nowa nazwa",
      "newFolder": "Nowy folder",
      "folderName": "Nazwa folderu",
      "newFile": "Nowy plik",
      "fileName": "Nazwa pliku"
    },
    "confirm": {
      "delete": "Usunąć {name}?"
    },
    "error": {
      "uploadFailed": "Wysyłanie nie powiodło się: {message}",
      "downloadFailed": "Pobieranie nie powiodło się: {message}",
      "deleteFailed": "Usuwanie nie powiodło się: {message}",
      "renameFailed": "Zmiana nazwy nie powiodła się: {message}",
      "failed": "Operacja nie powiodła się: {message}"
    },
    "context": {
      "uploadToRemote": "Wyślij na serwer",
      "downloadToLocal": "Pobierz lokalnie",
      "openInEditor": "Otwórz w edytorze",
      "chmod": "Zmień uprawnienia",
      "chown": "Zmień właściciela",
      "rename": "Zmień nazwę",
      "delete": "Usuń"
    }
  },
  "chmodModal": {
    "titleChmod": "Zmień uprawnienia",
    "titleChown": "Zmień właściciela",
    "warning": "To zmieni uprawnienia zaznaczonego elementu.",
    "warningRecursive": "To zmieni również każdy element w folderze.",
    "octalMode": "Tryb ósemkowy",
    "octalError": "Wpisz trzy lub cztery cyfry ósemkowe",
    "uid": "ID użytkownika",
    "gid": "ID grupy",
    "applyRecursively": "Zastosuj rekurencyjnie",
    "allNestedContents": "Cała zagnieżdżona zawartość",
    "applyTo": "Zastosuj do",
    "applyToOptions": {
      "all": "Pliki i foldery",
      "filesOnly": "Tylko pliki",
      "dirsOnly": "Tylko foldery"
    },
    "error": {
      "invalidOctal": "Nieprawidłowy tryb ósemkowy",
      "invalidUidGid": "Nieprawidłowe ID użytkownika lub grupy"
    },
    "action": {
      "apply": "Zastosuj",
      "applying": "Stosowanie…"
    }
  },
  "forward": {
    "title": "Przekierowania portów",
    "empty": "Brak przekierowań portów.",
    "section": {
      "active": "Aktywne",
      "saved": "Zapisane"
    },
    "action": {
      "newForward": "Nowe przekierowanie",
      "update": "Aktualizuj",
      "save": "Zapisz"
    },
    "form": {
      "editTitle": "Edytuj przekierowanie",
      "newTitle": "Nowe przekierowanie",
      "direction": "Kierunek",
      "localToRemote": "Lokalny → Zdalny",
      "remoteToLocal": "Zdalny → Lokalny",
      "label": "Etykieta",
      "labelOptional": "Etykieta (opcjonalnie)",
      "labelPlaceholder": "Tunel bazy danych",
      "localHost": "Host lokalny",
      "localPort": "Port lokalny",
      "remoteHost": "Host zdalny",
      "remotePort": "Port zdalny",
      "autoStart": "Uruchamiaj po połączeniu"
    },
    "status": {
      "started": "Przekierowanie uruchomione",
      "stopped": "Przekierowanie zatrzymane",
      "deleted": "Przekierowanie usunięte",
      "updated": "Przekierowanie zaktualizowane",
      "saved": "Przekierowanie zapisane"
    },
    "error": {
      "loadFailed": "Nie udało się wczytać przekierowań",
      "startFailed": "Nie udało się uruchomić przekierowania",
      "stopFailed": "Nie udało się zatrzymać przekierowania",
      "deleteFailed": "Nie udało się usunąć przekierowania",
      "remoteHostRequired": "Host zdalny jest wymagany",
      "localPortInvalid": "Port lokalny musi mieścić się w zakresie 1–65535",
      "remotePortInvalid": "Port zdalny musi mieścić się w zakresie 1–65535"
    }
  },
  "editor": {
    "unsaved": "Niezapisane zmiany",
    "fileTooLarge": "Plik jest za duży",
    "fileTooLargeDesc": "Ten plik jest za duży, aby otworzyć go w edytorze.",
    "action": {
      "save": "Zapisz",
      "saving": "Zapisywanie…"
    },
    "error": {
      "saveFailed": "Nie udało się zapisać: {message}"
    }
  }
};

export default pl;
