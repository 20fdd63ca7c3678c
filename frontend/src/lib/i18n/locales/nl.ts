// Dutch texts of the interface. Keys it lacks show in English.
const nl = {
  "common": {
    "cancel": "Annuleren",
    "save": "Opslaan",
    "saving": "Opslaan…",
    "loading": "Laden…",
    "add": "Toevoegen",
    "refresh": "Vernieuwen",
    "optional": "optioneel",
    "selectAll": "Alles selecteren",
    "deselectAll": "Alles deselecteren",
    "browse": "Bladeren",
    "ok": "OK",
    "stop": "Stoppen",
    "start": "Starten",
    "up": "Omhoog",
    "close": "Sluiten",
    "edit": "Bewerken",
    "delete": "Verwijderen",
    "confirm": "Bevestigen"
  },
  "welcome": {
    "title": "KelvorSSH",
    "subtitle": "gemaakt voor ontwikkelaars die snel schakelen",
    "action": {
      "browseHosts": "Hosts bekijken"
    }
  },
  "sidebar": {
    "nav": {
      "home": "Start",
      "shortcodes": "Sneltoetsen",
      "settings": "Instellingen",
      "hosts": "Hosts"
    },
    "panel": {
      "hostsHeading": "Hosts",
      "collapseAll": "Alle groepen inklappen",
      "expandAll": "Alle groepen uitklappen",
      "importHosts": "Hosts uit bestand importeren",
      "exportHosts": "Hosts naar bestand exporteren",
      "newHost": "Nieuwe host"
    },
    "import": {
      "success": "{count, plural, one {# host geïmporteerd} other {# hosts geïmporteerd}}",
      "failed": "Importeren mislukt"
    }
  },
  "statusBar": {
    "connected": "{count, plural, =0 {0 verbonden} one {# verbonden} other {# verbonden}}"
  },
  "hostForm": {
    "editTitle": "Host bewerken",
    "newTitle": "Nieuwe host",
    "field": {
      "name": "Naam",
      "hostIp": "Host / IP",
      "port": "Poort",
      "username": "Gebruikersnaam",
      "authentication": "Authenticatie",
      "password": "Wachtwoord",
      "privateKeyFile": "Privésleutelbestand",
      "keyPassphrase": "Wachtzin van sleutel",
      "certFile": "Certificaatbestand",
      "group": "Groep",
      "color": "Kleur"
    },
    "authType": {
      "password": "Wachtwoord",
      "sshKey": "SSH-sleutel",
      "sshAgent": "SSH-agent",
      "certificate": "Certificaat"
    },
    "agentHint": "Gebruikt de actieve SSH-agent (SSH_AUTH_SOCK).",
    "test": {
      "success": "Verbinding geslaagd!"
    },
    "action": {
      "testConnection": "Verbinding testen",
      "testing": "Testen…"
    }
  },
  "hostList": {
    "search": {
      "placeholder": "Hosts zoeken…"
    },
    "action": {
      "cancelSelection": "Selectie annuleren",
      "more": "Meer",
      "selectHosts": "Hosts selecteren"
    },
    "empty": {
      "noHosts": "Nog geen hosts. Klik op + om er een toe te voegen.",
      "noMatches": "Geen overeenkomende hosts."
    },
    "bulk": {
      "selected": "{count, plural, one {# geselecteerd} other {# geselecteerd}}",
      "confirmDelete": "Verwijderen bevestigen",
      "delete": "{count, plural, one {# verwijderen} other {# verwijderen}}"
    },
    "menu": {
      "newTerminal": "Nieuwe terminal",
      "openSFTP": "SFTP openen",
      "portForwards": "Port forwards",
      "disconnect": "Verbinding verbreken",
      "connect": "Verbinden",
      "edit": "Bewerken",
      "export": "Exporteren",
      "select": "Selecteren",
      "delete": "Verwijderen",
      "lock": "Vergrendelen",
      "unlock": "Ontgrendelen"
    }
  },
  "trustModal": {
    "title": "Onbekende host",
    "subtitle": "De echtheid van <b>{hostname}</b> kan niet worden vastgesteld.",
    "fingerprintLabel": "Vingerafdruk van host (SHA-256)",
    "body": "Weet u zeker dat u wilt doorgaan met verbinden? Deze vingerafdruk wordt opgeslagen in uw bekende hosts.",
    "action": {
      "trustAndConnect": "Vertrouwen en verbinden"
    }
  },
  "exportModal": {
    "title": "SSH-hosts exporteren",
    "selectionCount": "{selected} van {total} {total, plural, one {host} other {hosts}} geselecteerd",
    "empty": "Geen exporteerbare hosts gevonden.",
    "includeSecrets": {
      "label": "Wachtwoorden en wachtzinnen meenemen",
      "warning": "Let op: inloggegevens worden als platte tekst in het exportbestand opgeslagen. Bewaar het bestand veilig."
    },
    "action": {
      "export": "Exporteren"
    }
  },
  "settings": {
    "title": "Instellingen",
    "section": {
      "general": "Algemeen",
      "editor": "Editor",
      "terminal": "Terminal",
      "clipboard": "Klembord",
      "sound": "Geluid",
      "startup": "Opstarten",
      "privacy": "Privacy en beveiliging",
      "integrations": "Integraties"
    },
    "general": {
      "theme": "Thema",
      "language": "Taal",
      "fontSize": "Lettergrootte"
    },
    "theme": {
      "dark": "Donker",
      "light": "Licht"
    },
    "editor": {
      "colorScheme": "Kleurenschema",
      "keyBindings": "Sneltoetsen",
      "keymap": {
        "default": "Standaard"
      }
    },
    "terminal": {
      "fontSize": "Lettergrootte"
    },
    "transfers": {
      "connections": "Verbindingen per grote overdracht",
      "connectionsHint": "Meer verbindingen kunnen sneller zijn op snelle netwerken; elke verbinding meldt zich opnieuw aan."
    },
    "clipboard": {
      "copyOnSelect": "Kopiëren bij selecteren",
      "copyWithFormatting": "Kopiëren met opmaak",
      "bracketedPaste": "Plakken tussen haakjes",
      "bracketedPasteHint": "(vereist ondersteuning door de shell)",
      "bracketedPasteDesc": "Voorkomt het per ongeluk uitvoeren van geplakte opdrachten",
      "warnMultiLine": "Waarschuwen bij plakken van meerdere regels",
      "warnMultiLineDesc": "Om bevestiging vragen bij het plakken van meerdere regels",
      "trimOnCopy": "Witruimte en regeleinden verwijderen",
      "trimOnCopyDesc": "Witruimte en regeleinden rond de gekopieerde tekst verwijderen"
    },
    "sound": {
      "termBell": "Terminalbel",
      "bell": {
        "off": "Uit",
        "visual": "Visueel",
        "audible": "Hoorbaar"
      }
    },
    "startup": {
      "autoOpenTerminal": "Bij opstarten automatisch een terminal openen",
      "restoreTabsOnStart": "Terminaltabbladen herstellen bij opstarten"
    },
    "privacy": {
      "secureMode": "Veilige modus",
      "secureModeDesc": "Venster vervagen wanneer het vergrendeld is",
      "inactivityTimeout": "Time-out bij inactiviteit",
      "timeout": {
        "never": "Nooit",
        "30s": "30 seconden",
        "1m": "1 minuut",
        "2m": "2 minuten",
        "5m": "5 minuten",
        "10m": "10 minuten",
        "30m": "30 minuten"
      },
      "passwordMismatch": "Wachtwoorden komen niet overeen",
      "passwordSaveFailed": "Wachtwoord opslaan mislukt",
      "lockOnFocusLoss": "Vergrendelen bij focusverlies",
      "lockOnFocusLossDesc": "Vergrendelen wanneer de app niet meer het actieve venster is",
      "setUnlockPassword": "Ontgrendelwachtwoord instellen",
      "changeUnlockPassword": "Ontgrendelwachtwoord wijzigen",
      "newPasswordPlaceholder": "Nieuw wachtwoord",
      "confirmPasswordPlaceholder": "Wachtwoord bevestigen",
      "passwordSaved": "Wachtwoord opgeslagen",
      "savePassword": "Wachtwoord opslaan",
      "clearPassword": "Wachtwoord wissen"
    },
    "integrations": {
      "shareWithKelvorDB": "Delen met KelvorDB",
      "shareWithKelvorDBDesc": "KelvorDB toestaan uw SSH-hosts te importeren bij het maken van getunnelde verbindingen"
    }
  },
  "shortcodes": {
    "title": "Sneltoetsen",
    "subtitle": "typ #trigger in een terminal en druk op Enter",
    "empty": "Nog geen sneltoetsen.",
    "form": {
      "triggerPlaceholder": "trigger",
      "descriptionPlaceholder": "beschrijving (optioneel)",
      "commandPlaceholder": "uit te voeren opdracht"
    },
    "column": {
      "trigger": "Trigger",
      "description": "Beschrijving",
      "command": "Opdracht"
    },
    "action": {
      "edit": "Sneltoets bewerken"
    },
    "error": {
      "triggerRequired": "Trigger is verplicht",
      "commandRequired": "Opdracht is verplicht",
      "saveFailed": "Opslaan mislukt"
    }
  },
  "sftp": {
    "pane": {
      "local": "Lokaal",
      "remote": "Extern"
    },
    "column": {
      "name": "Naam",
      "size": "Grootte",
      "modified": "Gewijzigd",
      "permissions": "Rechten"
    },
    "action": {
      "upload": "Uploaden",
      "uploadBtn": "Selectie uploaden",
      "download": "Downloaden",
      "downloadBtn": "Selectie downloaden",
      "newFolder": "Nieuwe map",
      "newFile": "Nieuw bestand"
    },
    "status": {
      "transferring": "{name} wordt overgezet…"
    },
    "modal": {
      "rename": "Naam wijzigen",
      "newName": "Nieuwe naam",
      "newFolder": "Nieuwe map",
      "folderName": "Mapnaam",
      "newFile": "Nieuw bestand",
      "fileName": "Bestandsnaam"
    },
    "confirm": {
      "delete": "{name} verwijderen?"
    },
    "error": {
      "uploadFailed": "Uploaden mislukt: {message}",
      "downloadFailed": "Downloaden mislukt: {message}",
      "deleteFailed": "Verwijderen mislukt: {message}",
      "renameFailed": "Naam wijzigen mislukt: {message}",
      "failed": "Bewerking mislukt: {message}"
    },
    "context": {
      "uploadToRemote": "Naar server uploaden",
      "downloadToLocal": "Lokaal downloaden",
      "openInEditor": "Openen in editor",
      "chmod": "Rechten wijzigen",
      "chown": "Eigenaar wijzigen",
      "rename": "Naam wijzigen",
      "delete": "Verwijderen"
    }
  },
  "chmodModal": {
    "titleChmod": "Rechten wijzigen",
    "titleChown": "Eigenaar wijzigen",
    "warning": "Dit wijzigt de rechten van het geselecteerde item.",
    "warningRecursive": "Dit wijzigt ook elk item in de map.",
    "octalMode": "Octale modus",
    "octalError": "Voer drie of vier octale cijfers in",
    "uid": "Gebruikers-ID",
    "gid": "Groeps-ID",
    "applyRecursively": "Recursief toepassen",
    "allNestedContents": "Alle onderliggende inhoud",
    "applyTo": "Toepassen op",
    "applyToOptions": {
      "all": "Bestanden en mappen",
      "filesOnly": "Alleen bestanden",
      "dirsOnly": "Alleen mappen"
    },
    "error": {
      "invalidOctal": "Ongeldige octale modus",
      "invalidUidGid": "Ongeldige gebruikers- of groeps-ID"
    },
    "action": {
      "apply": "Toepassen",
      "applying": "Toepassen…"
    }
  },
  "forward": {
    "title": "Port forwards",
    "empty": "Nog geen port forwards.",
    "section": {
      "active": "Actief",
      "saved": "Opgeslagen"
    },
    "action": {
      "newForward": "Nieuwe forward",
      "update": "Bijwerken",
      "save": "Opslaan"
    },
    "form": {
      "editTitle": "Forward bewerken",
      "newTitle": "Nieuwe forward",
      "direction": "Richting",
      "localToRemote": "Lokaal → Extern",
      "remoteToLocal": "Extern → Lokaal",
      "label": "Label",
      "labelOptional": "Label (optioneel)",
      "labelPlaceholder": "Databasetunnel",
      "localHost": "Lokale host",
      "localPort": "Lokale poort",
      "remoteHost": "Externe host",
      "remotePort": "Externe poort",
      "autoStart": "Starten bij verbinden"
    },
    "status": {
      "started": "Forward gestart",
      "stopped": "Forward gestopt",
      "deleted": "Forward verwijderd",
      "updated": "Forward bijgewerkt",
      "saved": "Forward opgeslagen"
    },
    "error": {
      "loadFailed": "Forwards laden mislukt",
      "startFailed": "Forward starten mislukt",
      "stopFailed": "Forward stoppen mislukt",
      "deleteFailed": "Forward verwijderen mislukt",
      "remoteHostRequired": "Externe host is verplicht",
      "localPortInvalid": "Lokale poort moet tussen 1 en 65535 liggen",
      "remotePortInvalid": "Externe poort moet tussen 1 en 65535 liggen"
    }
  },
  "editor": {
    "unsaved": "Niet-opgeslagen wijzigingen",
    "fileTooLarge": "Bestand te groot",
    "fileTooLargeDesc": "Dit bestand is te groot om in de editor te openen.",
    "action": {
      "save": "Opslaan",
      "saving": "Opslaan…"
    },
    "error": {
      "saveFailed": "Opslaan mislukt: {message}"
    }
  }
};

export default nl;
