// German texts of the interface. Keys it lacks show in English.
const de = {
  "common": {
    "cancel": "Abbrechen",
    "save": "Speichern",
    "saving": "Wird gespeichert…",
    "loading": "Wird geladen…",
    "add": "Hinzufügen",
    "refresh": "Aktualisieren",
    "optional": "optional",
    "selectAll": "Alle auswählen",
    "deselectAll": "Auswahl aufheben",
    "browse": "Durchsuchen",
    "ok": "OK",
    "stop": "Stoppen",
    "start": "Starten",
    "up": "Nach oben",
    "close": "Schließen",
    "edit": "Bearbeiten",
    "delete": "Löschen",
    "confirm": "Bestätigen"
  },
  "welcome": {
    "title": "KelvorSSH",
    "subtitle": "für Entwickler, die schnell vorankommen",
    "action": {
      "browseHosts": "Hosts durchsuchen"
    }
  },
  "sidebar": {
    "nav": {
      "home": "Start",
      "shortcodes": "Kürzel",
      "settings": "Einstellungen",
      "hosts": "Hosts"
    },
    "panel": {
      "hostsHeading": "Hosts",
      "collapseAll": "Alle Gruppen einklappen",
      "expandAll": "Alle Gruppen ausklappen",
      "importHosts": "Hosts aus Datei importieren",
      "exportHosts": "Hosts in Datei exportieren",
      "newHost": "Neuer Host"
    },
    "import": {
      "success": "{count, plural, one {# Host importiert} other {# Hosts importiert}}",
      "failed": "Import fehlgeschlagen"
    }
  },
  "statusBar": {
    "connected": "{count, plural, =0 {0 verbunden} one {# verbunden} other {# verbunden}}"
  },
  "hostForm": {
    "editTitle": "Host bearbeiten",
    "newTitle": "Neuer Host",
    "field": {
      "name": "Name",
      "hostIp": "Host / IP",
      "port": "Port",
      "username": "Benutzername",
      "authentication": "Authentifizierung",
      "password": "Passwort",
      "privateKeyFile": "Private Schlüsseldatei",
      "keyPassphrase": "Schlüssel-Passphrase",
      "certFile": "Zertifikatsdatei",
      "group": "Gruppe",
      "color": "Farbe"
    },
    "authType": {
      "password": "Passwort",
      "sshKey": "SSH-Schlüssel",
      "sshAgent": "SSH-Agent",
      "certificate": "Zertifikat"
    },
    "agentHint": "Verwendet den laufenden SSH-Agenten (SSH_AUTH_SOCK).",
    "test": {
      "success": "Verbindung erfolgreich!"
    },
    "action": {
      "testConnection": "Verbindung testen",
      "testing": "Wird getestet…"
    }
  },
  "hostList": {
    "search": {
      "placeholder": "Hosts durchsuchen…"
    },
    "action": {
      "cancelSelection": "Auswahl abbrechen",
      "more": "Mehr",
      "selectHosts": "Hosts auswählen"
    },
    "empty": {
      "noHosts": "Noch keine Hosts. Klicken Sie auf +, um einen hinzuzufügen.",
      "noMatches": "Keine passenden Hosts."
    },
    "bulk": {
      "selected": "{count, plural, one {# ausgewählt} other {# ausgewählt}}",
      "confirmDelete": "Löschen bestätigen",
      "delete": "{count, plural, one {# löschen} other {# löschen}}"
    },
    "menu": {
      "newTerminal": "Neues Terminal",
      "openSFTP": "SFTP öffnen",
      "portForwards": "Portweiterleitungen",
      "disconnect": "Trennen",
      "connect": "Verbinden",
      "edit": "Bearbeiten",
      "export": "Exportieren",
      "select": "Auswählen",
      "delete": "Löschen",
      "lock": "Sperren",
      "unlock": "Entsperren"
    }
  },
  "trustModal": {
    "title": "Unbekannter Host",
    "subtitle": "Die Echtheit von <b>{hostname}</b> kann nicht bestätigt werden.",
    "fingerprintLabel": "Host-Fingerabdruck (SHA-256)",
    "body": "Möchten Sie die Verbindung wirklich fortsetzen? Dieser Fingerabdruck wird in Ihren bekannten Hosts gespeichert.",
    "action": {
      "trustAndConnect": "Vertrauen & verbinden"
    }
  },
  "exportModal": {
    "title": "SSH-Hosts exportieren",
    "selectionCount": "{selected} von {total} {total, plural, one {Host} other {Hosts}} ausgewählt",
    "empty": "Keine exportierbaren Hosts gefunden.",
    "includeSecrets": {
      "label": "Passwörter & Schlüssel-Passphrasen einschließen",
      "warning": "Warnung: Zugangsdaten werden im Klartext in der Exportdatei gespeichert. Bewahren Sie die Datei sicher auf."
    },
    "action": {
      "export": "Exportieren"
    }
  },
  "settings": {
    "title": "Einstellungen",
    "section": {
      "general": "Allgemein",
      "editor": "Editor",
      "terminal": "Terminal",
      "clipboard": "Zwischenablage",
      "sound": "Ton",
      "startup": "Start",
      "privacy": "Datenschutz & Sicherheit",
      "integrations": "Integrationen"
    },
    "general": {
      "theme": "Design",
      "language": "Sprache",
      "fontSize": "Schriftgröße"
    },
    "theme": {
      "dark": "Dunkel",
      "light": "Hell"
    },
    "editor": {
      "colorScheme": "Farbschema",
      "keyBindings": "Tastenbelegung",
      "keymap": {
        "default": "Standard"
      }
    },
    "terminal": {
      "fontSize": "Schriftgröße"
    },
    "transfers": {
      "connections": "Verbindungen pro großer Übertragung",
      "connectionsHint": "Mehr Verbindungen können in schnellen Netzen schneller sein; jede meldet sich erneut an."
    },
    "clipboard": {
      "copyOnSelect": "Beim Markieren kopieren",
      "copyWithFormatting": "Mit Formatierung kopieren",
      "bracketedPaste": "Bracketed Paste",
      "bracketedPasteHint": "(erfordert Shell-Unterstützung)",
      "bracketedPasteDesc": "Verhindert das versehentliche Ausführen eingefügter Befehle",
      "warnMultiLine": "Bei mehrzeiligem Einfügen warnen",
      "warnMultiLineDesc": "Beim Einfügen mehrerer Zeilen eine Bestätigung anzeigen",
      "trimOnCopy": "Leerzeichen und Zeilenumbrüche entfernen",
      "trimOnCopyDesc": "Leerzeichen und Zeilenumbrüche um den kopierten Text entfernen"
    },
    "sound": {
      "termBell": "Terminalglocke",
      "bell": {
        "off": "Aus",
        "visual": "Visuell",
        "audible": "Hörbar"
      }
    },
    "startup": {
      "autoOpenTerminal": "Beim Start automatisch ein Terminal öffnen",
      "restoreTabsOnStart": "Terminal-Tabs beim Start wiederherstellen"
    },
    "privacy": {
      "secureMode": "Sicherer Modus",
      "secureModeDesc": "Fenster im gesperrten Zustand unscharf darstellen",
      "inactivityTimeout": "Inaktivitäts-Zeitlimit",
      "timeout": {
        "never": "Nie",
        "30s": "30 Sekunden",
        "1m": "1 Minute",
        "2m": "2 Minuten",
        "5m": "5 Minuten",
        "10m": "10 Minuten",
        "30m": "30 Minuten"
      },
      "passwordMismatch": "Passwörter stimmen nicht überein",
      "passwordSaveFailed": "Passwort konnte nicht gespeichert werden",
      "lockOnFocusLoss": "Bei Fokusverlust sperren",
      "lockOnFocusLossDesc": "Sperren, wenn die App nicht mehr das aktive Fenster ist",
      "setUnlockPassword": "Entsperr-Passwort festlegen",
      "changeUnlockPassword": "Entsperr-Passwort ändern",
      "newPasswordPlaceholder": "Neues Passwort",
      "confirmPasswordPlaceholder": "Passwort bestätigen",
      "passwordSaved": "Passwort gespeichert",
      "savePassword": "Passwort speichern",
      "clearPassword": "Passwort entfernen"
    },
    "integrations": {
      "shareWithKelvorDB": "Mit KelvorDB teilen",
      "shareWithKelvorDBDesc": "KelvorDB erlauben, Ihre SSH-Hosts beim Anlegen getunnelter Verbindungen zu importieren"
    }
  },
  "shortcodes": {
    "title": "Kürzel",
    "subtitle": "#Auslöser in einem beliebigen Terminal eingeben und Enter drücken",
    "empty": "Noch keine Kürzel.",
    "form": {
      "triggerPlaceholder": "Auslöser",
      "descriptionPlaceholder": "Beschreibung (optional)",
      "commandPlaceholder": "auszuführender Befehl"
    },
    "column": {
      "trigger": "Auslöser",
      "description": "Beschreibung",
      "command": "Befehl"
    },
    "action": {
      "edit": "Kürzel bearbeiten"
    },
    "error": {
      "triggerRequired": "Auslöser ist erforderlich",
      "commandRequired": "Befehl ist erforderlich",
      "saveFailed": "Speichern fehlgeschlagen"
    }
  },
  "sftp": {
    "pane": {
      "local": "Lokal",
      "remote": "Entfernt"
    },
    "column": {
      "name": "Name",
      "size": "Größe",
      "modified": "Geändert",
      "permissions": "Berechtigungen"
    },
    "action": {
      "upload": "Hochladen",
      "uploadBtn": "Auswahl hochladen",
      "download": "Herunterladen",
      "downloadBtn": "Auswahl herunterladen",
      "newFolder": "Neuer Ordner",
      "newFile": "Neue Datei"
    },
    "status": {
      "transferring": "{name} wird übertragen…"
    },
    "modal": {
      "rename": "Umbenennen",
      "newName": "Neuer Name",
      "newFolder": "Neuer Ordner",
      "folderName": "Ordnername",
      "newFile": "Neue Datei",
      "fileName": "Dateiname"
    },
    "confirm": {
      "delete": "{name} löschen?"
    },
    "error": {
      "uploadFailed": "Hochladen fehlgeschlagen: {message}",
      "downloadFailed": "Herunterladen fehlgeschlagen: {message}",
      "deleteFailed": "Löschen fehlgeschlagen: {message}",
      "renameFailed": "Umbenennen fehlgeschlagen: {message}",
      "failed": "Vorgang fehlgeschlagen: {message}"
    },
    "context": {
      "uploadToRemote": "Auf den Server hochladen",
      "downloadToLocal": "Lokal herunterladen",
      "openInEditor": "Im Editor öffnen",
      "chmod": "Berechtigungen ändern",
      "chown": "Besitzer ändern",
      "rename": "Umbenennen",
      "delete": "Löschen"
    }
  },
  "chmodModal": {
    "titleChmod": "Berechtigungen ändern",
    "titleChown": "Besitzer ändern",
    "warning": "Dies ändert die Berechtigungen des ausgewählten Elements.",
    "warningRecursive": "Dies ändert auch jedes Element im Ordner.",
    "octalMode": "Oktalmodus",
    "octalError": "Drei oder vier Oktalziffern eingeben",
    "uid": "Benutzer-ID",
    "gid": "Gruppen-ID",
    "applyRecursively": "Rekursiv anwenden",
    "allNestedContents": "Alle enthaltenen Inhalte",
    "applyTo": "Anwenden auf",
    "applyToOptions": {
      "all": "Dateien und Ordner",
      "filesOnly": "Nur Dateien",
      "dirsOnly": "Nur Ordner"
    },
    "error": {
      "invalidOctal": "Ungültiger Oktalmodus",
      "invalidUidGid": "Ungültige Benutzer- oder Gruppen-ID"
    },
    "action": {
      "apply": "Anwenden",
      "applying": "Wird angewendet…"
    }
  },
  "forward": {
    "title": "Portweiterleitungen",
    "empty": "Noch keine Portweiterleitungen.",
    "section": {
      "active": "Aktiv",
      "saved": "Gespeichert"
    },
    "action": {
      "newForward": "Neue Weiterleitung",
      "update": "Aktualisieren",
      "save": "Speichern"
    },
    "form": {
      "editTitle": "Weiterleitung bearbeiten",
      "newTitle": "Neue Weiterleitung",
      "direction": "Richtung",
      "localToRemote": "Lokal → Entfernt",
      "remoteToLocal": "Entfernt → Lokal",
      "label": "Bezeichnung",
      "labelOptional": "Bezeichnung (optional)",
      "labelPlaceholder": "Datenbank-Tunnel",
      "localHost": "Lokaler Host",
      "localPort": "Lokaler Port",
      "remoteHost": "Entfernter Host",
      "remotePort": "Entfernter Port",
      "autoStart": "Beim Verbinden starten"
    },
    "status": {
      "started": "Weiterleitung gestartet",
      "stopped": "Weiterleitung gestoppt",
      "deleted": "Weiterleitung gelöscht",
      "updated": "Weiterleitung aktualisiert",
      "saved": "Weiterleitung gespeichert"
    },
    "error": {
      "loadFailed": "Weiterleitungen konnten nicht geladen werden",
      "startFailed": "Weiterleitung konnte nicht gestartet werden",
      "stopFailed": "Weiterleitung konnte nicht gestoppt werden",
      "deleteFailed": "Weiterleitung konnte nicht gelöscht werden",
      "remoteHostRequired": "Entfernter Host ist erforderlich",
      "localPortInvalid": "Der lokale Port muss zwischen 1 und 65535 liegen",
      "remotePortInvalid": "Der entfernte Port muss zwischen 1 und 65535 liegen"
    }
  },
  "editor": {
    "unsaved": "Ungespeicherte Änderungen",
    "fileTooLarge": "Datei zu groß",
    "fileTooLargeDesc": "Diese Datei ist zu groß, um sie im Editor zu öffnen.",
    "action": {
      "save": "Speichern",
      "saving": "Wird gespeichert…"
    },
    "error": {
      "saveFailed": "Speichern fehlgeschlagen: {message}"
    }
  }
};

export default de;
