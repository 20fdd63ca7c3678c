// Hindi texts of the interface. Keys it lacks show in English.
const hi = {
  "common": {
    "cancel": "रद्द करें",
    "save": "सहेजें",
    "saving": "सहेजा जा रहा है…",
    "loading": "लोड हो रहा है…",
    "add": "जोड़ें",
    "refresh": "रीफ़्रेश करें",
    "optional": "वैकल्पिक",
    "selectAll": "सभी चुनें",
    "deselectAll": "सभी का चयन हटाएँ",
    "browse": "ब्राउज़ करें",
    "ok": "ठीक है",
    "stop": "रोकें",
    "start": "शुरू करें",
    "up": "ऊपर",
    "close": "बंद करें",
    "edit": "संपादित करें",
    "delete": "हटाएँ",
    "confirm": "पुष्टि करें"
  },
  "welcome": {
    "title": "KelvorSSH",
    "subtitle": "तेज़ी से काम करने वाले डेवलपर्स के लिए बना",
    "action": {
      "browseHosts": "होस्ट देखें"
    }
  },
  "sidebar": {
    "nav": {
      "home": "होम",
      "shortcodes": "शॉर्टकोड",
      "settings": "सेटिंग्स",
      "hosts": "होस्ट"
    },
    "panel": {
      "hostsHeading": "होस्ट",
      "collapseAll": "सभी समूह संक्षिप्त करें",
      "expandAll": "सभी समूह विस्तृत करें",
      "importHosts": "फ़ाइल से होस्ट आयात करें",
      "exportHosts": "होस्ट को फ़ाइल में निर्यात करें",
      "newHost": "नया होस्ट"
    },
    "import": {
      "success": "{count, plural, one {# होस्ट आयात किया गया} other {# होस्ट आयात किए गए}}",
      "failed": "आयात विफल रहा"
    }
  },
  "statusBar": {
    "connected": "{count, plural, =0 {0 कनेक्टेड} one {# कनेक्टेड} other {# कनेक्टेड}}"
  },
  "hostForm": {
    "editTitle": "होस्ट संपादित करें",
    "newTitle": "नया होस्ट",
    "field": {
      "name": "नाम",
      "hostIp": "होस्ट / IP",
      "port": "पोर्ट",
      "username": "उपयोगकर्ता नाम",
      "authentication": "प्रमाणीकरण",
      "password": "पासवर्ड",
      "privateKeyFile": "निजी कुंजी फ़ाइल",
      "keyPassphrase": "कुंजी पासफ़्रेज़",
      "certFile": "प्रमाणपत्र फ़ाइल",
      "group": "समूह",
      "color": "रंग"
    },
    "authType": {
      "password": "पासवर्ड",
      "sshKey": "SSH कुंजी",
      "sshAgent": "SSH एजेंट",
      "certificate": "प्रमाणपत्र"
    },
    "agentHint": "चल रहे SSH एजेंट (SSH_AUTH_SOCK) का उपयोग करता है।",
    "test": {
      "success": "कनेक्शन सफल रहा!"
    },
    "action": {
      "testConnection": "कनेक्शन जाँचें",
      "testing": "जाँच हो रही है…"
    }
  },
  "hostList": {
    "search": {
      "placeholder": "होस्ट खोजें…"
    },
    "action": {
      "cancelSelection": "चयन रद्द करें",
      "more": "और",
      "selectHosts": "होस्ट चुनें"
    },
    "empty": {
      "noHosts": "अभी कोई होस्ट नहीं है। जोड़ने के लिए + पर क्लिक करें।",
      "noMatches": "कोई मेल खाता होस्ट नहीं।"
    },
    "bulk": {
      "selected": "{count, plural, one {# चयनित} other {# चयनित}}",
      "confirmDelete": "हटाने की पुष्टि करें",
      "delete": "{count, plural, one {# हटाएँ} other {# हटाएँ}}"
    },
    "menu": {
      "newTerminal": "नया टर्मिनल",
      "openSFTP": "SFTP खोलें",
      "portForwards": "पोर्ट फ़ॉरवर्डिंग",
      "disconnect": "डिस्कनेक्ट करें",
      "connect": "कनेक्ट करें",
      "edit": "संपादित करें",
      "export": "निर्यात करें",
      "select": "चुनें",
      "delete": "हटाएँ",
      "lock": "लॉक करें",
      "unlock": "अनलॉक करें"
    }
  },
  "trustModal": {
    "title": "अज्ञात होस्ट",
    "subtitle": "<b>{hostname}</b> की प्रामाणिकता स्थापित नहीं की जा सकती।",
    "fingerprintLabel": "होस्ट फ़िंगरप्रिंट (SHA-256)",
    "body": "क्या आप वाकई कनेक्ट करना जारी रखना चाहते हैं? यह फ़िंगरप्रिंट आपके ज्ञात होस्ट में सहेजा जाएगा।",
    "action": {
      "trustAndConnect": "भरोसा करें और कनेक्ट करें"
    }
  },
  "exportModal": {
    "title": "SSH होस्ट निर्यात करें",
    "selectionCount": "{total} में से {selected} {total, plural, one {होस्ट} other {होस्ट}} चयनित",
    "empty": "निर्यात करने योग्य कोई होस्ट नहीं मिला।",
    "includeSecrets": {
      "label": "पासवर्ड और कुंजी पासफ़्रेज़ शामिल करें",
      "warning": "चेतावनी: क्रेडेंशियल निर्यात फ़ाइल में सादे पाठ के रूप में सहेजे जाएँगे। फ़ाइल को सुरक्षित रखें।"
    },
    "action": {
      "export": "निर्यात करें"
    }
  },
  "settings": {
    "title": "सेटिंग्स",
    "section": {
      "general": "सामान्य",
      "editor": "एडिटर",
      "terminal": "टर्मिनल",
      "clipboard": "क्लिपबोर्ड",
      "sound": "ध्वनि",
      "startup": "स्टार्टअप",
      "privacy": "गोपनीयता और सुरक्षा",
      "integrations": "एकीकरण"
    },
    "general": {
      "theme": "थीम",
      "language": "भाषा",
      "fontSize": "फ़ॉन्ट आकार"
    },
    "theme": {
      "dark": "गहरा",
      "light": "हल्का"
    },
    "editor": {
      "colorScheme": "रंग योजना",
      "keyBindings": "की बाइंडिंग",
      "keymap": {
        "default": "डिफ़ॉल्ट"
      }
    },
    "terminal": {
      "fontSize": "फ़ॉन्ट आकार"
    },
    "transfers": {
      "connections": "प्रति बड़े स्थानांतरण कनेक्शन",
      "connectionsHint": "तेज़ नेटवर्क पर अधिक कनेक्शन तेज़ हो सकते हैं; हर कनेक्शन फिर से लॉग इन करता है।"
    },
    "clipboard": {
      "copyOnSelect": "चुनने पर कॉपी करें",
      "copyWithFormatting": "फ़ॉर्मैटिंग के साथ कॉपी करें",
      "bracketedPaste": "ब्रैकेटेड पेस्ट",
      "bracketedPasteHint": "(शेल समर्थन आवश्यक)",
      "bracketedPasteDesc": "चिपकाए गए कमांड के गलती से चलने को रोकता है",
      "warnMultiLine": "कई पंक्तियाँ चिपकाने पर चेतावनी दें",
      "warnMultiLineDesc": "कई पंक्तियाँ चिपकाते समय पुष्टि बॉक्स दिखाएँ",
      "trimOnCopy": "रिक्त स्थान और नई पंक्तियाँ हटाएँ",
      "trimOnCopyDesc": "कॉपी किए गए पाठ के आस-पास के रिक्त स्थान और नई पंक्तियाँ हटाएँ"
    },
    "sound": {
      "termBell": "टर्मिनल घंटी",
      "bell": {
        "off": "बंद",
        "visual": "दृश्य",
        "audible": "श्रव्य"
      }
    },
    "startup": {
      "autoOpenTerminal": "ऐप शुरू होने पर टर्मिनल अपने-आप खोलें",
      "restoreTabsOnStart": "ऐप शुरू होने पर टर्मिनल टैब पुनर्स्थापित करें"
    },
    "privacy": {
      "secureMode": "सुरक्षित मोड",
      "secureModeDesc": "लॉक होने पर विंडो धुंधली करें",
      "inactivityTimeout": "निष्क्रियता टाइमआउट",
      "timeout": {
        "never": "कभी नहीं",
        "30s": "30 सेकंड",
        "1m": "1 मिनट",
        "2m": "2 मिनट",
        "5m": "5 मिनट",
        "10m": "10 मिनट",
        "30m": "30 मिनट"
      },
      "passwordMismatch": "पासवर्ड मेल नहीं खाते",
      "passwordSaveFailed": "पासवर्ड सहेजा नहीं जा सका",
      "lockOnFocusLoss": "फ़ोकस हटने पर लॉक करें",
      "lockOnFocusLossDesc": "ऐप के सक्रिय विंडो न रहने पर लॉक करें",
      "setUnlockPassword": "अनलॉक पासवर्ड सेट करें",
      "changeUnlockPassword": "अनलॉक पासवर्ड बदलें",
      "newPasswordPlaceholder": "नया पासवर्ड",
      "confirmPasswordPlaceholder": "पासवर्ड की पुष्टि करें",
      "passwordSaved": "पासवर्ड सहेजा गया",
      "savePassword": "पासवर्ड सहेजें",
      "clearPassword": "पासवर्ड हटाएँ"
    },
    "integrations": {
      "shareWithKelvorDB": "KelvorDB के साथ साझा करें",
      "shareWithKelvorDBDesc": "टनल कनेक्शन बनाते समय KelvorDB को आपके SSH होस्ट आयात करने दें"
    }
  },
  "shortcodes": {
    "title": "शॉर्टकोड",
    "subtitle": "किसी भी टर्मिनल में #ट्रिगर लिखें और Enter दबाएँ",
    "empty": "अभी कोई शॉर्टकोड नहीं है।",
    "form": {
      "triggerPlaceholder": "ट्रिगर",
      "descriptionPlaceholder": "विवरण (वैकल्पिक)",
      "commandPlaceholder": "चलाने के लिए कमांड"
    },
    "column": {
      "trigger": "ट्रिगर",
      "description": "विवरण",
      "command": "कमांड"
    },
    "action": {
      "edit": "शॉर्टकोड संपादित करें"
    },
    "error": {
      "triggerRequired": "ट्रिगर आवश्यक है",
      "commandRequired": "कमांड आवश्यक है",
      "saveFailed": "सहेजा नहीं जा सका"
    }
  },
  "sftp": {
    "pane": {
      "local": "स्थानीय",
      "remote": "रिमोट"
    },
    "column": {
      "name": "नाम",
      "size": "आकार",
      "modified": "संशोधित",
      "permissions": "अनुमतियाँ"
    },
    "action": {
      "upload": "अपलोड करें",
      "uploadBtn": "चयनित अपलोड करें",
      "download": "डाउनलोड करें",
      "downloadBtn": "चयनित डाउनलोड करें",
      "newFolder": "नया फ़ोल्डर",
      "newFile": "नई फ़ाइल"
    },
    "status": {
      "transferring": "{name} स्थानांतरित हो रहा है…"
    },
    "modal": {
      "rename": "नाम बदलें",
      "newName": "नया नाम",
      "newFolder": "नया फ़ोल्डर",
      "folderName": "फ़ोल्डर का नाम",
      "newFile": "नई फ़ाइल",
      "fileName": "फ़ाइल का नाम"
    },
    "confirm": {
      "delete": "{name} हटाएँ?"
    },
    "error": {
      "uploadFailed": "अपलोड विफल: {message}",
      "downloadFailed": "डाउनलोड विफल: {message}",
      "deleteFailed": "हटाना विफल: {message}",
      "renameFailed": "नाम बदलना विफल: {message}",
      "failed": "कार्रवाई विफल: {message}"
    },
    "context": {
      "uploadToRemote": "रिमोट पर अपलोड करें",
      "downloadToLocal": "स्थानीय में डाउनलोड करें",
      "openInEditor": "एडिटर में खोलें",
      "chmod": "अनुमतियाँ बदलें",
      "chown": "स्वामी बदलें",
      "rename": "नाम बदलें",
      "delete": "हटाएँ"
    }
  },
  "chmodModal": {
    "titleChmod": "अनुमतियाँ बदलें",
    "titleChown": "स्वामी बदलें",
    "warning": "इससे चयनित आइटम की अनुमतियाँ बदल जाएँगी।",
    "warningRecursive": "इससे फ़ोल्डर के भीतर का हर आइटम भी बदल जाएगा।",
    "octalMode": "ऑक्टल मोड",
    "octalError": "तीन या चार ऑक्टल अंक दर्ज करें",
    "uid": "उपयोगकर्ता ID",
    "gid": "समूह ID",
    "applyRecursively": "पुनरावर्ती रूप से लागू करें",
    "allNestedContents": "सभी नेस्टेड सामग्री",
    "applyTo": "इस पर लागू करें",
    "applyToOptions": {
      "all": "फ़ाइलें और फ़ोल्डर",
      "filesOnly": "केवल फ़ाइलें",
      "dirsOnly": "केवल फ़ोल्डर"
    },
    "error": {
      "invalidOctal": "अमान्य ऑक्टल मोड",
      "invalidUidGid": "अमान्य उपयोगकर्ता या समूह ID"
    },
    "action": {
      "apply": "लागू करें",
      "applying": "लागू किया जा रहा है…"
    }
  },
  "forward": {
    "title": "पोर्ट फ़ॉरवर्डिंग",
    "empty": "अभी कोई पोर्ट फ़ॉरवर्डिंग नहीं है।",
    "section": {
      "active": "सक्रिय",
      "saved": "सहेजे गए"
    },
    "action": {
      "newForward": "नई फ़ॉरवर्डिंग",
      "update": "अपडेट करें",
      "save": "सहेजें"
    },
    "form": {
      "editTitle": "फ़ॉरवर्डिंग संपादित करें",
      "newTitle": "नई फ़ॉरवर्डिंग",
      "direction": "दिशा",
      "localToRemote": "स्थानीय → रिमोट",
      "remoteToLocal": "रिमोट → स्थानीय",
      "label": "लेबल",
      "labelOptional": "लेबल (वैकल्पिक)",
      "labelPlaceholder": "डेटाबेस टनल",
      "localHost": "स्थानीय होस्ट",
      "localPort": "स्थानीय पोर्ट",
      "remoteHost": "रिमोट होस्ट",
      "remotePort": "रिमोट पोर्ट",
      "autoStart": "कनेक्ट होने पर शुरू करें"
    },
    "status": {
      "started": "फ़ॉरवर्डिंग शुरू हुई",
      "stopped": "फ़ॉरवर्डिंग रुकी",
      "deleted": "फ़ॉरवर्डिंग हटाई गई",
      "updated": "फ़ॉरवर्डिंग अपडेट हुई",
      "saved": "फ़ॉरवर्डिंग सहेजी गई"
    },
    "error": {
      "loadFailed": "फ़ॉरवर्डिंग लोड नहीं हो सकीं",
      "startFailed": "फ़ॉरवर्डिंग शुरू नहीं हो सकी",
      "stopFailed": "फ़ॉरवर्डिंग रोकी नहीं जा सकी",
      "deleteFailed": "फ़ॉरवर्डिंग हटाई नहीं जा सकी",
      "remoteHostRequired": "रिमोट होस्ट आवश्यक है",
      "localPortInvalid": "स्थानीय पोर्ट 1 से 65535 के बीच होना चाहिए",
      "remotePortInvalid": "रिमोट पोर्ट 1 से 65535 के बीच होना चाहिए"
    }
  },
  "editor": {
    "unsaved": "बिना सहेजे बदलाव",
    "fileTooLarge": "फ़ाइल बहुत बड़ी है",
    "fileTooLargeDesc": "यह फ़ाइल एडिटर में खोलने के लिए बहुत बड़ी है।",
    "action": {
      "save": "सहेजें",
      "saving": "सहेजा जा रहा है…"
    },
    "error": {
      "saveFailed": "सहेजा नहीं जा सका: {message}"
    }
  }
};

export default hi;
