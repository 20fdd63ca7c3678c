// Finnish texts of the interface. Keys it lacks show in English.
const fi = {
  "common": {
    "cancel": "Peruuta",
    "save": "Tallenna",
    "saving": "Tallennetaan…",
    "loading": "Ladataan…",
    "add": "Lisää",
    "refresh": "Päivitä",
    "optional": "valinnainen",
    "selectAll": "Valitse kaikki",
    "deselectAll": "Poista valinnat",
    "browse": "Selaa",
    "ok": "OK",
    "stop": "Pysäytä",
    "start": "Käynnistä",
    "up": "Ylös",
    "close": "Sulje",
    "edit": "Muokkaa",
    "delete": "Poista",
    "confirm": "Vahvista"
  },
  "welcome": {
    "title": "KelvorSSH",
    "subtitle": "tehty nopeasti liikkuville kehittäjille",
    "action": {
      "browseHosts": "Selaa palvelimia"
    }
  },
  "sidebar": {
    "nav": {
      "home": "Koti",
      "shortcodes": "Pikakoodit",
      "settings": "Asetukset",
      "hosts": "Palvelimet"
    },
    "panel": {
      "hostsHeading": "Palvelimet",
      "collapseAll": "Tiivistä kaikki ryhmät",
      "expandAll": "Laajenna kaikki ryhmät",
      "importHosts": "Tuo palvelimet tiedostosta",
      "exportHosts": "Vie palvelimet tiedostoon",
      "newHost": "Uusi palvelin"
    },
    "import": {
      "success": "{count, plural, one {Tuotiin # palvelin} other {Tuotiin # palvelinta}}",
      "failed": "Tuonti epäonnistui"
    }
  },
  "statusBar": {
    "connected": "{count, plural, =0 {0 yhdistetty} one {# yhdistetty} other {# yhdistetty}}"
  },
  "hostForm": {
    "editTitle": "Muokkaa palvelinta",
    "newTitle": "Uusi palvelin",
    "field": {
      "name": "Nimi",
      "hostIp": "Palvelin / IP",
      "port": "Portti",
      "username": "Käyttäjänimi",
      "authentication": "Todennus",
      "password": "Salasana",
      "privateKeyFile": "Yksityisen avaimen tiedosto",
      "keyPassphrase": "Avaimen tunnuslause",
      "certFile": "Varmennetiedosto",
      "group": "Ryhmä",
      "color": "Väri"
    },
    "authType": {
      "password": "Salasana",
      "sshKey": "SSH-avain",
      "sshAgent": "SSH-agentti",
      "certificate": "Varmenne"
    },
    "agentHint": "Käyttää käynnissä olevaa SSH-agenttia (SSH_AUTH_SOCK).",
    "test": {
      "success": "Yhteys onnistui!"
    },
    "action": {
      "testConnection": "Testaa yhteys",
      "testing": "Testataan…"
    }
  },
  "hostList": {
    "search": {
      "placeholder": "Hae palvelimia…"
    },
    "action": {
      "cancelSelection": "Peruuta valinta",
      "more": "Lisää",
      "selectHosts": "Valitse palvelimia"
    },
    "empty": {
      "noHosts": "Ei vielä palvelimia. Lisää palvelin napsauttamalla +.",
      "noMatches": "Ei vastaavia palvelimia."
    },
    "bulk": {
      "selected": "{count, plural, one {# valittu} other {# valittu}}",
      "confirmDelete": "Vahvista poisto",
      "delete": "{count, plural, one {Poista #} other {Poista #}}"
    },
    "menu": {
      "newTerminal": "Uusi pääte",
      "openSFTP": "Avaa SFTP",
      "portForwards": "Porttiohjaukset",
      "disconnect": "Katkaise yhteys",
      "connect": "Yhdistä",
      "edit": "Muokkaa",
      "export": "Vie",
      "select": "Valitse",
      "delete": "Poista",
      "lock": "Lukitse",
      "unlock": "Avaa lukitus"
    }
  },
  "trustModal": {
    "title": "Tuntematon palvelin",
    "subtitle": "Palvelimen <b>{hostname}</b> aitoutta ei voida varmistaa.",
    "fingerprintLabel": "Palvelimen sormenjälki (SHA-256)",
    "body": "Haluatko varmasti jatkaa yhdistämistä? Sormenjälki tallennetaan tunnettuihin palvelimiisi.",
    "action": {
      "trustAndConnect": "Luota ja yhdistä"
    }
  },
  "exportModal": {
    "title": "Vie SSH-palvelimet",
    "selectionCount": "{selected}/{total} {total, plural, one {palvelin} other {palvelinta}} valittu",
    "empty": "Vietäviä palvelimia ei löytynyt.",
    "includeSecrets": {
      "label": "Sisällytä salasanat ja tunnuslauseet",
      "warning": "Varoitus: tunnistetiedot tallennetaan vientitiedostoon selväkielisinä. Säilytä tiedosto turvallisesti."
    },
    "action": {
      "export": "Vie"
    }
  },
  "settings": {
    "title": "Asetukset",
    "section": {
      "general": "Yleiset",
      "editor": "Editori",
      "terminal": "Pääte",
      "clipboard": "Leikepöytä",
      "sound": "Ääni",
      "startup": "Käynnistys",
      "privacy": "Yksityisyys ja turvallisuus",
      "integrations": "Integraatiot"
    },
    "general": {
      "theme": "Teema",
      "language": "Kieli",
      "fontSize": "Fonttikoko"
    },
    "theme": {
      "dark": "Tumma",
      "light": "Vaalea"
    },
    "editor": {
      "colorScheme": "Väriteema",
      "keyBindings": "Pikanäppäimet",
      "keymap": {
        "default": "Oletus"
      }
    },
    "terminal": {
      "fontSize": "Fonttikoko"
    },
    "transfers": {
      "connections": "Yhteyksiä suurta siirtoa kohden",
      "connectionsHint": "Useampi yhteys voi olla nopeampi nopeissa verkoissa; kukin kirjautuu sisään uudelleen."
    },
    "clipboard": {
      "copyOnSelect": "Kopioi valittaessa",
      "copyWithFormatting": "Kopioi muotoiluineen",
      "bracketedPaste": "Sulkeistettu liittäminen",
      "bracketedPasteHint": "(vaatii komentotulkin tuen)",
      "bracketedPasteDesc": "Estää liitettyjen komentojen tahattoman suorittamisen",
      "warnMultiLine": "Varoita monirivisestä liittämisestä",
      "warnMultiLineDesc": "Näytä vahvistus, kun liitetään useita rivejä",
      "trimOnCopy": "Poista välilyönnit ja rivinvaihdot",
      "trimOnCopyDesc": "Poista välilyönnit ja rivinvaihdot kopioidun tekstin ympäriltä"
    },
    "sound": {
      "termBell": "Päätteen äänimerkki",
      "bell": {
        "off": "Pois",
        "visual": "Visuaalinen",
        "audible": "Äänellinen"
      }
    },
    "startup": {
      "autoOpenTerminal": "Avaa pääte sovelluksen käynnistyessä",
      "restoreTabsOnStart": "Palauta päätevälilehdet käynnistyksessä"
    },
    "privacy": {
      "secureMode": "Suojattu tila",
      "secureModeDesc": "Sumenna ikkuna, kun se on lukittu",
      "inactivityTimeout": "Käyttämättömyyden aikaraja",
      "timeout": {
        "never": "Ei koskaan",
        "30s": "30 sekuntia",
        "1m": "1 minuutti",
        "2m": "2 minuuttia",
        "5m": "5 minuuttia",
        "10m": "10 minuuttia",
        "30m": "30 minuuttia"
      },
      "passwordMismatch": "Salasanat eivät täsmää",
      "passwordSaveFailed": "Salasanan tallennus epäonnistui",
      "lockOnFocusLoss": "Lukitse, kun kohdistus katoaa",
      "lockOnFocusLossDesc": "Lukitse, kun sovellus ei ole enää aktiivinen ikkuna",
      "setUnlockPassword": "Aseta lukituksen avaussalasana",
      "changeUnlockPassword": "Vaihda lukituksen avaussalasana",
      "newPasswordPlaceholder": "Uusi salasana",
      "confirmPasswordPlaceholder": "Vahvista salasana",
      "passwordSaved": "Salasana tallennettu",
      "savePassword": "Tallenna salasana",
      "clearPassword": "Poista salasana"
    },
    "integrations": {
      "shareWithKelvorDB": "Jaa KelvorDB:n kanssa",
      "shareWithKelvorDBDesc": "Salli KelvorDB:n tuoda SSH-palvelimesi tunneloituja yhteyksiä luotaessa"
    }
  },
  "shortcodes": {
    "title": "Pikakoodit",
    "subtitle": "kirjoita #laukaisin missä tahansa päätteessä ja paina Enter",
    "empty": "Ei vielä pikakoodeja.",
    "form": {
      "triggerPlaceholder": "laukaisin",
      "descriptionPlaceholder": "kuvaus (valinnainen)",
      "commandPlaceholder": "suoritettava komento"
    },
    "column": {
      "trigger": "Laukaisin",
      "description": "Kuvaus",
      "command": "Komento"
    },
    "action": {
      "edit": "Muokkaa pikakoodia"
    },
    "error": {
      "triggerRequired": "Laukaisin on pakollinen",
      "commandRequired": "Komento on pakollinen",
      "saveFailed": "Tallennus epäonnistui"
    }
  },
  "sftp": {
    "pane": {
      "local": "Paikallinen",
      "remote": "Etä"
    },
    "column": {
      "name": "Nimi",
      "size": "Koko",
      "modified": "Muokattu",
      "permissions": "Oikeudet"
    },
    "action": {
      "upload": "Lähetä",
      "uploadBtn": "Lähetä valitut",
      "download": "Lataa",
      "downloadBtn": "Lataa valitut",
      "newFolder": "Uusi kansio",
      "newFile": "Uusi tiedosto"
    },
    "status": {
      "transferring": "Siirretään {name}…"
    },
    "modal": {
      "rename": "Nimeä uudelleen",
      "newName": "Uusi nimi",
      "newFolder": "Uusi kansio",
      "folderName": "Kansion nimi",
      "newFile": "Uusi tiedosto",
      "fileName": "Tiedostonimi"
    },
    "confirm": {
      "delete": "Poistetaanko {name}?"
    },
    "error": {
      "uploadFailed": "Lähetys epäonnistui: {message}",
      "downloadFailed": "Lataus epäonnistui: {message}",
      "deleteFailed": "Poisto epäonnistui: {message}",
      "renameFailed": "Uudelleennimeäminen epäonnistui: {message}",
      "failed": "Toiminto epäonnistui: {message}"
    },
    "context": {
      "uploadToRemote": "Lähetä palvelimelle",
      "downloadToLocal": "Lataa paikallisesti",
      "openInEditor": "Avaa editorissa",
      "chmod": "Muuta oikeuksia",
      "chown": "Vaihda omistaja",
      "rename": "Nimeä uudelleen",
      "delete": "Poista"
    }
  },
  "chmodModal": {
    "titleChmod": "Muuta oikeuksia",
    "titleChown": "Vaihda omistaja",
    "warning": "Tämä muuttaa valitun kohteen oikeuksia.",
    "warningRecursive": "Tämä muuttaa myös kaikkia kansion kohteita.",
    "octalMode": "Oktaalitila",
    "octalError": "Anna kolme tai neljä oktaalinumeroa",
    "uid": "Käyttäjätunnus (UID)",
    "gid": "Ryhmätunnus (GID)",
    "applyRecursively": "Käytä rekursiivisesti",
    "allNestedContents": "Kaikki sisäkkäinen sisältö",
    "applyTo": "Kohde",
    "applyToOptions": {
      "all": "Tiedostot ja kansiot",
      "filesOnly": "Vain tiedostot",
      "dirsOnly": "Vain kansiot"
    },
    "error": {
      "invalidOctal": "Virheellinen oktaalitila",
      "invalidUidGid": "Virheellinen käyttäjä- tai ryhmätunnus"
    },
    "action": {
      "apply": "Käytä",
      "applying": "Käytetään…"
    }
  },
  "forward": {
    "title": "Porttiohjaukset",
    "empty": "Ei vielä porttiohjauksia.",
    "section": {
      "active": "Aktiiviset",
      "saved": "Tallennetut"
    },
    "action": {
      "newForward": "Uusi ohjaus",
      "update": "Päivitä",
      "save": "Tallenna"
    },
    "form": {
      "editTitle": "Muokkaa ohjausta",
      "newTitle": "Uusi ohjaus",
      "direction": "Suunta",
      "localToRemote": "Paikallinen → Etä",
      "remoteToLocal": "Etä → Paikallinen",
      "label": "Nimiö",
      "labelOptional": "Nimiö (valinnainen)",
      "labelPlaceholder": "Tietokantatunneli",
      "localHost": "Paikallinen palvelin",
      "localPort": "Paikallinen portti",
      "remoteHost": "Etäpalvelin",
      "remotePort": "Etäportti",
      "autoStart": "Käynnistä yhdistettäessä"
    },
    "status": {
      "started": "Ohjaus käynnistetty",
      "stopped": "Ohjaus pysäytetty",
      "deleted": "Ohjaus poistettu",
      "updated": "Ohjaus päivitetty",
      "saved": "Ohjaus tallennettu"
    },
    "error": {
      "loadFailed": "Ohjausten lataus epäonnistui",
      "startFailed": "Ohjauksen käynnistys epäonnistui",
      "stopFailed": "Ohjauksen pysäytys epäonnistui",
      "deleteFailed": "Ohjauksen poisto epäonnistui",
      "remoteHostRequired": "Etäpalvelin on pakollinen",
      "localPortInvalid": "Paikallisen portin on oltava välillä 1–65535",
      "remotePortInvalid": "Etäportin on oltava välillä 1–65535"
    }
  },
  "editor": {
    "unsaved": "Tallentamattomia muutoksia",
    "fileTooLarge": "Tiedosto on liian suuri",
    "fileTooLargeDesc": "Tiedosto on liian suuri avattavaksi editorissa.",
    "action": {
      "save": "Tallenna",
      "saving": "Tallennetaan…"
    },
    "error": {
      "saveFailed": "Tallennus epäonnistui: {message}"
    }
  }
};

export default fi;
