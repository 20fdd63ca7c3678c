// Swedish texts of the interface. Keys it lacks show in English.
const sv = {
  "common": {
    "cancel": "Avbryt",
    "save": "Spara",
    "saving": "Sparar…",
    "loading": "Läser in…",
    "add": "Lägg till",
    "refresh": "Uppdatera",
    "optional": "valfritt",
    "selectAll": "Markera alla",
    "deselectAll": "Avmarkera alla",
    "browse": "Bläddra",
    "ok": "OK",
    "stop": "Stoppa",
    "start": "Starta",
    "up": "Upp",
    "close": "Stäng",
    "edit": "Redigera",
    "delete": "Ta bort",
    "confirm": "Bekräfta"
  },
  "welcome": {
    "title": "KelvorSSH",
    "subtitle": "byggt för utvecklare som rör sig snabbt",
    "action": {
      "browseHosts": "Visa värdar"
    }
  },
  "sidebar": {
    "nav": {
      "home": "Hem",
      "shortcodes": "Kortkoder",
      "settings": "Inställningar",
      "hosts": "Värdar"
    },
    "panel": {
      "hostsHeading": "Värdar",
      "collapseAll": "Fäll ihop alla grupper",
      "expandAll": "Fäll ut alla grupper",
      "importHosts": "Importera värdar från fil",
      "exportHosts": "Exportera värdar till fil",
      "newHost": "Ny värd"
    },
    "import": {
      "success": "{count, plural, one {Importerade # värd} other {Importerade # värdar}}",
      "failed": "Importen misslyckades"
    }
  },
  "statusBar": {
    "connected": "{count, plural, =0 {0 anslutna} one {# ansluten} other {# anslutna}}"
  },
  "hostForm": {
    "editTitle": "Redigera värd",
    "newTitle": "Ny värd",
    "field": {
      "name": "Namn",
      "hostIp": "Värd / IP",
      "port": "Port",
      "username": "Användarnamn",
      "authentication": "Autentisering",
      "password": "Lösenord",
      "privateKeyFile": "Privat nyckelfil",
      "keyPassphrase": "Lösenfras för nyckel",
      "certFile": "Certifikatfil",
      "group": "Grupp",
      "color": "Färg"
    },
    "authType": {
      "password": "Lösenord",
      "sshKey": "SSH-nyckel",
      "sshAgent": "SSH-agent",
      "certificate": "Certifikat"
    },
    "agentHint": "Använder den körande SSH-agenten (SSH_AUTH_SOCK).",
    "test": {
      "success": "Anslutningen lyckades!"
    },
    "action": {
      "testConnection": "Testa anslutning",
      "testing": "Testar…"
    }
  },
  "hostList": {
    "search": {
      "placeholder": "Sök värdar…"
    },
    "action": {
      "cancelSelection": "Avbryt markering",
      "more": "Mer",
      "selectHosts": "Markera värdar"
    },
    "empty": {
      "noHosts": "Inga värdar än. Klicka på + för att lägga till en.",
      "noMatches": "Inga matchande värdar."
    },
    "bulk": {
      "selected": "{count, plural, one {# markerad} other {# markerade}}",
      "confirmDelete": "Bekräfta borttagning",
      "delete": "{count, plural, one {Ta bort #} other {Ta bort #}}"
    },
    "menu": {
      "newTerminal": "Ny terminal",
      "openSFTP": "Öppna SFTP",
      "portForwards": "Portvidarebefordringar",
      "disconnect": "Koppla från",
      "connect": "Anslut",
      "edit": "Redigera",
      "export": "Exportera",
      "select": "Markera",
      "delete": "Ta bort",
      "lock": "Lås",
      "unlock": "Lås upp"
    }
  },
  "trustModal": {
    "title": "Okänd värd",
    "subtitle": "Äktheten hos <b>{hostname}</b> kan inte fastställas.",
    "fingerprintLabel": "Värdens fingeravtryck (SHA-256)",
    "body": "Vill du verkligen fortsätta ansluta? Fingeravtrycket sparas bland dina kända värdar.",
    "action": {
      "trustAndConnect": "Lita på och anslut"
    }
  },
  "exportModal": {
    "title": "Exportera SSH-värdar",
    "selectionCount": "{selected} av {total} {total, plural, one {värd} other {värdar}} markerade",
    "empty": "Inga exporterbara värdar hittades.",
    "includeSecrets": {
      "label": "Ta med lösenord och lösenfraser",
      "warning": "Varning: inloggningsuppgifter sparas i klartext i exportfilen. Förvara filen säkert."
    },
    "action": {
      "export": "Exportera"
    }
  },
  "settings": {
    "title": "Inställningar",
    "section": {
      "general": "Allmänt",
      "editor": "Redigerare",
      "terminal": "Terminal",
      "clipboard": "Urklipp",
      "sound": "Ljud",
      "startup": "Start",
      "privacy": "Integritet och säkerhet",
      "integrations": "Integrationer"
    },
    "general": {
      "theme": "Tema",
      "language": "Språk",
      "fontSize": "Teckenstorlek"
    },
    "theme": {
      "dark": "Mörkt",
      "light": "Ljust"
    },
    "editor": {
      "colorScheme": "Färgschema",
      "keyBindings": "Kortkommandon",
      "keymap": {
        "default": "Standard"
      }
    },
    "terminal": {
      "fontSize": "Teckenstorlek"
    },
    "transfers": {
      "connections": "Anslutningar per stor överföring",
      "connectionsHint": "Fler anslutningar kan gå snabbare på snabba nätverk; var och en loggar in på nytt."
    },
    "clipboard": {
      "copyOnSelect": "Kopiera vid markering",
      "copyWithFormatting": "Kopiera med formatering",
      "bracketedPaste": "Inklistring inom markörer",
      "bracketedPasteHint": "(kräver stöd i skalet)",
      "bracketedPasteDesc": "Förhindrar att inklistrade kommandon körs av misstag",
      "warnMultiLine": "Varna vid inklistring av flera rader",
      "warnMultiLineDesc": "Visa en bekräftelse när flera rader klistras in",
      "trimOnCopy": "Ta bort blanksteg och radbrytningar",
      "trimOnCopyDesc": "Ta bort blanksteg och radbrytningar runt den kopierade texten"
    },
    "sound": {
      "termBell": "Terminalklocka",
      "bell": {
        "off": "Av",
        "visual": "Visuell",
        "audible": "Hörbar"
      }
    },
    "startup": {
      "autoOpenTerminal": "Öppna en terminal när appen startar",
      "restoreTabsOnStart": "Återställ terminalflikar när appen startar"
    },
    "privacy": {
      "secureMode": "Säkert läge",
      "secureModeDesc": "Gör fönstret suddigt när det är låst",
      "inactivityTimeout": "Tidsgräns vid inaktivitet",
      "timeout": {
        "never": "Aldrig",
        "30s": "30 sekunder",
        "1m": "1 minut",
        "2m": "2 minuter",
        "5m": "5 minuter",
        "10m": "10 minuter",
        "30m": "30 minuter"
      },
      "passwordMismatch": "Lösenorden matchar inte",
      "passwordSaveFailed": "Det gick inte att spara lösenordet",
      "lockOnFocusLoss": "Lås vid fokusförlust",
      "lockOnFocusLossDesc": "Lås när appen inte längre är det aktiva fönstret",
      "setUnlockPassword": "Ange upplåsningslösenord",
      "changeUnlockPassword": "Ändra upplåsningslösenord",
      "newPasswordPlaceholder": "Nytt lösenord",
      "confirmPasswordPlaceholder": "Bekräfta lösenord",
      "passwordSaved": "Lösenordet sparades",
      "savePassword": "Spara lösenord",
      "clearPassword": "Rensa lösenord"
    },
    "integrations": {
      "shareWithKelvorDB": "Dela med KelvorDB",
      "shareWithKelvorDBDesc": "Låt KelvorDB importera dina SSH-värdar när tunnlade anslutningar skapas"
    }
  },
  "shortcodes": {
    "title": "Kortkoder",
    "subtitle": "skriv #utlösare i valfri terminal och tryck på Enter",
    "empty": "Inga kortkoder än.",
    "form": {
      "triggerPlaceholder": "utlösare",
      "descriptionPlaceholder": "beskrivning (valfri)",
      "commandPlaceholder": "kommando att köra"
    },
    "column": {
      "trigger": "Utlösare",
      "description": "Beskrivning",
      "command": "Kommando"
    },
    "action": {
      "edit": "Redigera kortkod"
    },
    "error": {
      "triggerRequired": "Utlösare krävs",
      "commandRequired": "Kommando krävs",
      "saveFailed": "Det gick inte att spara"
    }
  },
  "sftp": {
    "pane": {
      "local": "Lokalt",
      "remote": "Fjärr"
    },
    "column": {
      "name": "Namn",
      "size": "Storlek",
      "modified": "Ändrad",
      "permissions": "Behörigheter"
    },
    "action": {
      "upload": "Ladda upp",
      "uploadBtn": "Ladda upp markerade",
      "download": "Ladda ned",
      "downloadBtn": "Ladda ned markerade",
      "newFolder": "Ny mapp",
      "newFile": "Ny fil"
    },
    "status": {
      "transferring": "Överför {name}…"
    },
    "modal": {
      "rename": "Byt namn",
      "newName": "Nytt namn",
      "newFolder": "Ny mapp",
      "folderName": "Mappnamn",
      "newFile": "Ny fil",
      "fileName": "Filnamn"
    },
    "confirm": {
      "delete": "Ta bort {name}?"
    },
    "error": {
      "uploadFailed": "Uppladdningen misslyckades: {message}",
      "downloadFailed": "Nedladdningen misslyckades: {message}",
      "deleteFailed": "Borttagningen misslyckades: {message}",
      "renameFailed": "Namnbytet misslyckades: {message}",
      "failed": "Åtgärden misslyckades: {message}"
    },
    "context": {
      "uploadToRemote": "Ladda upp till servern",
      "downloadToLocal": "Ladda ned lokalt",
      "openInEditor": "Öppna i redigeraren",
      "chmod": "Ändra behörigheter",
      "chown": "Ändra ägare",
      "rename": "Byt namn",
      "delete": "Ta bort"
    }
  },
  "chmodModal": {
    "titleChmod": "Ändra behörigheter",
    "titleChown": "Ändra ägare",
    "warning": "Detta ändrar behörigheterna för det markerade objektet.",
    "warningRecursive": "Detta ändrar även alla objekt i mappen.",
    "octalMode": "Oktalt läge",
    "octalError": "Ange tre eller fyra oktala siffror",
    "uid": "Användar-ID",
    "gid": "Grupp-ID",
    "applyRecursively": "Tillämpa rekursivt",
    "allNestedContents": "Allt underliggande innehåll",
    "applyTo": "Tillämpa på",
    "applyToOptions": {
      "all": "Filer och mappar",
      "filesOnly": "Endast filer",
      "dirsOnly": "Endast mappar"
    },
    "error": {
      "invalidOctal": "Ogiltigt oktalt läge",
      "invalidUidGid": "Ogiltigt användar- eller grupp-ID"
    },
    "action": {
      "apply": "Tillämpa",
      "applying": "Tillämpar…"
    }
  },
  "forward": {
    "title": "Portvidarebefordringar",
    "empty": "Inga portvidarebefordringar än.",
    "section": {
      "active": "Aktiva",
      "saved": "Sparade"
    },
    "action": {
      "newForward": "Ny vidarebefordring",
      "update": "Uppdatera",
      "save": "Spara"
    },
    "form": {
      "editTitle": "Redigera vidarebefordring",
      "newTitle": "Ny vidarebefordring",
      "direction": "Riktning",
      "localToRemote": "Lokal → Fjärr",
      "remoteToLocal": "Fjärr → Lokal",
      "label": "Etikett",
      "labelOptional": "Etikett (valfri)",
      "labelPlaceholder": "Databastunnel",
      "localHost": "Lokal värd",
      "localPort": "Lokal port",
      "remoteHost": "Fjärrvärd",
      "remotePort": "Fjärrport",
      "autoStart": "Starta vid anslutning"
    },
    "status": {
      "started": "Vidarebefordring startad",
      "stopped": "Vidarebefordring stoppad",
      "deleted": "Vidarebefordring borttagen",
      "updated": "Vidarebefordring uppdaterad",
      "saved": "Vidarebefordring sparad"
    },
    "error": {
      "loadFailed": "Det gick inte att läsa in vidarebefordringar",
      "startFailed": "Det gick inte att starta vidarebefordringen",
      "stopFailed": "Det gick inte att stoppa vidarebefordringen",
      "deleteFailed": "Det gick inte att ta bort vidarebefordringen",
      "remoteHostRequired": "Fjärrvärd krävs",
      "localPortInvalid": "Lokal port måste vara mellan 1 och 65535",
      "remotePortInvalid": "Fjärrport måste vara mellan 1 och 65535"
    }
  },
  "editor": {
    "unsaved": "Osparade ändringar",
    "fileTooLarge": "Filen är för stor",
    "fileTooLargeDesc": "Filen är för stor för att öppnas i redigeraren.",
    "action": {
      "save": "Spara",
      "saving": "Sparar…"
    },
    "error": {
      "saveFailed": "Det gick inte att spara: {message}"
    }
  }
};

export default sv;
