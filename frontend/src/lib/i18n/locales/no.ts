// Norwegian texts of the interface. Keys it lacks show in English.
const nb = {
  "common": {
    "cancel": "Avbryt",
    "save": "Lagre",
    "saving": "Lagrer…",
    "loading": "Laster inn…",
    "add": "Legg til",
    "refresh": "Oppdater",
    "optional": "valgfritt",
    "selectAll": "Merk alle",
    "deselectAll": "Fjern all markering",
    "browse": "Bla gjennom",
    "ok": "OK",
    "stop": "Stopp",
    "start": "Start",
    "up": "Opp",
    "close": "Lukk",
    "edit": "Rediger",
    "delete": "Slett",
    "confirm": "Bekreft"
  },
  "welcome": {
    "title": "KelvorSSH",
    "subtitle": "laget for utviklere som beveger seg raskt",
    "action": {
      "browseHosts": "Se verter"
    }
  },
  "sidebar": {
    "nav": {
      "home": "Hjem",
      "shortcodes": "Kortkoder",
      "settings": "Innstillinger",
      "hosts": "Verter"
    },
    "panel": {
      "hostsHeading": "Verter",
      "collapseAll": "Skjul alle grupper",
      "expandAll": "Vis alle grupper",
      "importHosts": "Importer verter fra fil",
      "exportHosts": "Eksporter verter til fil",
      "newHost": "Ny vert"
    },
    "import": {
      "success": "{count, plural, one {Importerte # vert} other {Importerte # verter}}",
      "failed": "Importen mislyktes"
    }
  },
  "statusBar": {
    "connected": "{count, plural, =0 {0 tilkoblet} one {# tilkoblet} other {# tilkoblet}}"
  },
  "hostForm": {
    "editTitle": "Rediger vert",
    "newTitle": "Ny vert",
    "field": {
      "name": "Navn",
      "hostIp": "Vert / IP",
      "port": "Port",
      "username": "Brukernavn",
      "authentication": "Autentisering",
      "password": "Passord",
      "privateKeyFile": "Privat nøkkelfil",
      "keyPassphrase": "Passfrase for nøkkel",
      "certFile": "Sertifikatfil",
      "group": "Gruppe",
      "color": "Farge"
    },
    "authType": {
      "password": "Passord",
      "sshKey": "SSH-nøkkel",
      "sshAgent": "SSH-agent",
      "certificate": "Sertifikat"
    },
    "agentHint": "Bruker den kjørende SSH-agenten (SSH_AUTH_SOCK).",
    "test": {
      "success": "Tilkoblingen lyktes!"
    },
    "action": {
      "testConnection": "Test tilkobling",
      "testing": "Tester…"
    }
  },
  "hostList": {
    "search": {
      "placeholder": "Søk etter verter…"
    },
    "action": {
      "cancelSelection": "Avbryt markering",
      "more": "Mer",
      "selectHosts": "Merk verter"
    },
    "empty": {
      "noHosts": "Ingen verter ennå. Klikk på + for å legge til en.",
      "noMatches": "Ingen samsvarende verter."
    },
    "bulk": {
      "selected": "{count, plural, one {# merket} other {# merket}}",
      "confirmDelete": "Bekreft sletting",
      "delete": "{count, plural, one {Slett #} other {Slett #}}"
    },
    "menu": {
      "newTerminal": "Ny terminal",
      "openSFTP": "Åpne SFTP",
      "portForwards": "Portvideresendinger",
      "disconnect": "Koble fra",
      "connect": "Koble til",
      "edit": "Rediger",
      "export": "Eksporter",
      "select": "Merk",
      "delete": "Slett",
      "lock": "Lås",
      "unlock": "Lås opp"
    }
  },
  "trustModal": {
    "title": "Ukjent vert",
    "subtitle": "Ektheten til <b>{hostname}</b> kan ikke fastslås.",
    "fingerprintLabel": "Vertens fingeravtrykk (SHA-256)",
    "body": "Er du sikker på at du vil fortsette tilkoblingen? Fingeravtrykket lagres blant dine kjente verter.",
    "action": {
      "trustAndConnect": "Stol på og koble til"
    }
  },
  "exportModal": {
    "title": "Eksporter SSH-verter",
    "selectionCount": "{selected} av {total} {total, plural, one {vert} other {verter}} merket",
    "empty": "Fant ingen verter som kan eksporteres.",
    "includeSecrets": {
      "label": "Ta med passord og passfraser",
      "warning": "Advarsel: påloggingsdata lagres i klartekst i eksportfilen. Oppbevar filen trygt."
    },
    "action": {
      "export": "Eksporter"
    }
  },
  "settings": {
    "title": "Innstillinger",
    "section": {
      "general": "Generelt",
      "editor": "Redigering",
      "terminal": "Terminal",
      "clipboard": "Utklippstavle",
      "sound": "Lyd",
      "startup": "Oppstart",
      "privacy": "Personvern og sikkerhet",
      "integrations": "Integrasjoner"
    },
    "general": {
      "theme": "Tema",
      "language": "Språk",
      "fontSize": "Skriftstørrelse"
    },
    "theme": {
      "dark": "Mørkt",
      "light": "Lyst"
    },
    "editor": {
      "colorScheme": "Fargeskjema",
      "keyBindings": "Hurtigtaster",
      "keymap": {
        "default": "Standard"
      }
    },
    "terminal": {
      "fontSize": "Skriftstørrelse"
    },
    "transfers": {
      "connections": "Tilkoblinger per stor overføring",
      "connectionsHint": "Flere tilkoblinger kan være raskere på raske nettverk; hver av dem logger inn på nytt."
    },
    "clipboard": {
      "copyOnSelect": "Kopier ved markering",
      "copyWithFormatting": "Kopier med formatering",
      "bracketedPaste": "Innliming med markører",
      "bracketedPasteHint": "(krever støtte i skallet)",
      "bracketedPasteDesc": "Hindrer at innlimte kommandoer kjøres ved et uhell",
      "warnMultiLine": "Advar ved innliming av flere linjer",
      "warnMultiLineDesc": "Vis en bekreftelse når flere linjer limes inn",
      "trimOnCopy": "Fjern mellomrom og linjeskift",
      "trimOnCopyDesc": "Fjern mellomrom og linjeskift rundt den kopierte teksten"
    },
    "sound": {
      "termBell": "Terminalbjelle",
      "bell": {
        "off": "Av",
        "visual": "Visuell",
        "audible": "Hørbar"
      }
    },
    "startup": {
      "autoOpenTerminal": "Åpne en terminal når appen starter",
      "restoreTabsOnStart": "Gjenopprett terminalfaner når appen starter"
    },
    "privacy": {
      "secureMode": "Sikker modus",
      "secureModeDesc": "Gjør vinduet uskarpt når det er låst",
      "inactivityTimeout": "Tidsavbrudd ved inaktivitet",
      "timeout": {
        "never": "Aldri",
        "30s": "30 sekunder",
        "1m": "1 minutt",
        "2m": "2 minutter",
        "5m": "5 minutter",
        "10m": "10 minutter",
        "30m": "30 minutter"
      },
      "passwordMismatch": "Passordene samsvarer ikke",
      "passwordSaveFailed": "Kunne ikke lagre passordet",
      "lockOnFocusLoss": "Lås når fokus forsvinner",
      "lockOnFocusLossDesc": "Lås når appen ikke lenger er det aktive vinduet",
      "setUnlockPassword": "Angi opplåsingspassord",
      "changeUnlockPassword": "Endre opplåsingspassord",
      "newPasswordPlaceholder": "Nytt passord",
      "confirmPasswordPlaceholder": "Bekreft passord",
      "passwordSaved": "Passordet er lagret",
      "savePassword": "Lagre passord",
      "clearPassword": "Fjern passord"
    },
    "integrations": {
      "shareWithKelvorDB": "Del med KelvorDB",
      "shareWithKelvorDBDesc": "La KelvorDB importere SSH-vertene dine når tunnelerte tilkoblinger opprettes"
    }
  },
  "shortcodes": {
    "title": "Kortkoder",
    "subtitle": "skriv #utløser i en hvilken som helst terminal og trykk Enter",
    "empty": "Ingen kortkoder ennå.",
    "form": {
      "triggerPlaceholder": "utløser",
      "descriptionPlaceholder": "beskrivelse (valgfri)",
      "commandPlaceholder": "kommando som skal kjøres"
    },
    "column": {
      "trigger": "Utløser",
      "description": "Beskrivelse",
      "command": "Kommando"
    },
    "action": {
      "edit": "Rediger kortkode"
    },
    "error": {
      "triggerRequired": "Utløser er påkrevd",
      "commandRequired": "Kommando er påkrevd",
      "saveFailed": "Kunne ikke lagre"
    }
  },
  "sftp": {
    "pane": {
      "local": "Lokalt",
      "remote": "Eksternt"
    },
    "column": {
      "name": "Navn",
      "size": "Størrelse",
      "modified": "Endret",
      "permissions": "Tillatelser"
    },
    "action": {
      "upload": "Last opp",
      "uploadBtn": "Last opp valgte",
      "download": "Last ned",
      "downloadBtn": "Last ned valgte",
      "newFolder": "Ny mappe",
      "newFile": "Ny fil"
    },
    "status": {
      "transferring": "Overfører {name}…"
    },
    "modal": {
      "rename": "Gi nytt navn",
      "newName": "Nytt navn",
      "newFolder": "Ny mappe",
      "folderName": "Mappenavn",
      "newFile": "Ny fil",
      "fileName": "Filnavn"
    },
    "confirm": {
      "delete": "Slette {name}?"
    },
    "error": {
      "uploadFailed": "Opplastingen mislyktes: {message}",
      "downloadFailed": "Nedlastingen mislyktes: {message}",
      "deleteFailed": "Slettingen mislyktes: {message}",
      "renameFailed": "Navneendringen mislyktes: {message}",
      "failed": "Handlingen mislyktes: {message}"
    },
    "context": {
      "uploadToRemote": "Last opp til serveren",
      "downloadToLocal": "Last ned lokalt",
      "openInEditor": "Åpne i redigering",
      "chmod": "Endre tillatelser",
      "chown": "Endre eier",
      "rename": "Gi nytt navn",
      "delete": "Slett"
    }
  },
  "chmodModal": {
    "titleChmod": "Endre tillatelser",
    "titleChown": "Endre eier",
    "warning": "Dette endrer tillatelsene til det valgte elementet.",
    "warningRecursive": "Dette endrer også alle elementer i mappen.",
    "octalMode": "Oktal modus",
    "octalError": "Skriv inn tre eller fire oktale sifre",
    "uid": "Bruker-ID",
    "gid": "Gruppe-ID",
    "applyRecursively": "Bruk rekursivt",
    "allNestedContents": "Alt underliggende innhold",
    "applyTo": "Bruk på",
    "applyToOptions": {
      "all": "Filer og mapper",
      "filesOnly": "Bare filer",
      "dirsOnly": "Bare mapper"
    },
    "error": {
      "invalidOctal": "Ugyldig oktal modus",
      "invalidUidGid": "Ugyldig bruker- eller gruppe-ID"
    },
    "action": {
      "apply": "Bruk",
      "applying": "Bruker…"
    }
  },
  "forward": {
    "title": "Portvideresendinger",
    "empty": "Ingen portvideresendinger ennå.",
    "section": {
      "active": "Aktive",
      "saved": "Lagrede"
    },
    "action": {
      "newForward": "Ny videresending",
      "update": "Oppdater",
      "save": "Lagre"
    },
    "form": {
      "editTitle": "Rediger videresending",
      "newTitle": "Ny videresending",
      "direction": "Retning",
      "localToRemote": "Lokal → Ekstern",
      "remoteToLocal": "Ekstern → Lokal",
      "label": "Etikett",
      "labelOptional": "Etikett (valgfri)",
      "labelPlaceholder": "Databasetunnel",
      "localHost": "Lokal vert",
      "localPort": "Lokal port",
      "remoteHost": "Ekstern vert",
      "remotePort": "Ekstern port",
      "autoStart": "Start ved tilkobling"
    },
    "status": {
      "started": "Videresending startet",
      "stopped": "Videresending stoppet",
      "deleted": "Videresending slettet",
      "updated": "Videresending oppdatert",
      "saved": "Videresending lagret"
    },
    "error": {
      "loadFailed": "Kunne ikke laste inn videresendinger",
      "startFailed": "Kunne ikke starte videresendingen",
      "stopFailed": "Kunne ikke stoppe videresendingen",
      "deleteFailed": "Kunne ikke slette videresendingen",
      "remoteHostRequired": "Ekstern vert er påkrevd",
      "localPortInvalid": "Lokal port må være mellom 1 og 65535",
      "remotePortInvalid": "Ekstern port må være mellom 1 og 65535"
    }
  },
  "editor": {
    "unsaved": "Ulagrede endringer",
    "fileTooLarge": "Filen er for stor",
    "fileTooLargeDesc": "Filen er for stor til å åpnes i redigeringen.",
    "action": {
      "save": "Lagre",
      "saving": "Lagrer…"
    },
    "error": {
      "saveFailed": "Kunne ikke lagre: {message}"
    }
  }
};

export default nb;
