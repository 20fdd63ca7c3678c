// Khmer texts of the interface. Keys it lacks show in English.
const km = {
  "common": {
    "cancel": "បោះបង់",
    "save": "រក្សាទុក",
    "saving": "កំពុងរក្សាទុក…",
    "loading": "កំពុងផ្ទុក…",
    "add": "បន្ថែម",
    "refresh": "ផ្ទុកឡើងវិញ",
    "optional": "ស្រេចចិត្ត",
    "selectAll": "ជ្រើសទាំងអស់",
    "deselectAll": "ឈប់ជ្រើសទាំងអស់",
    "browse": "រកមើល",
    "ok": "យល់ព្រម",
    "stop": "បញ្ឈប់",
    "start": "ចាប់ផ្ដើម",
    "up": "ឡើងលើ",
    "close": "បិទ",
    "edit": "កែសម្រួល",
    "delete": "លុប",
    "confirm": "បញ្ជាក់"
  },
  "welcome": {
    "title": "KelvorSSH",
    "subtitle": "បង្កើតឡើងសម្រាប់អ្នកអភិវឌ្ឍន៍ដែលធ្វើការរហ័ស",
    "action": {
      "browseHosts": "មើលម៉ាស៊ីន"
    }
  },
  "sidebar": {
    "nav": {
      "home": "ទំព័រដើម",
      "shortcodes": "កូដកាត់",
      "settings": "ការកំណត់",
      "hosts": "ម៉ាស៊ីន"
    },
    "panel": {
      "hostsHeading": "ម៉ាស៊ីន",
      "collapseAll": "បង្រួមក្រុមទាំងអស់",
      "expandAll": "ពង្រីកក្រុមទាំងអស់",
      "importHosts": "នាំចូលម៉ាស៊ីនពីឯកសារ",
      "exportHosts": "នាំចេញម៉ាស៊ីនទៅឯកសារ",
      "newHost": "ម៉ាស៊ីនថ្មី"
    },
    "import": {
      "success": "{count, plural, other {បាននាំចូលម៉ាស៊ីន #}}",
      "failed": "ការនាំចូលបរាជ័យ"
    }
  },
  "statusBar": {
    "connected": "{count, plural, =0 {បានភ្ជាប់ 0} other {បានភ្ជាប់ #}}"
  },
  "hostForm": {
    "editTitle": "កែសម្រួលម៉ាស៊ីន",
    "newTitle": "ម៉ាស៊ីនថ្មី",
    "field": {
      "name": "ឈ្មោះ",
      "hostIp": "ម៉ាស៊ីន / IP",
      "port": "ច្រក",
      "username": "ឈ្មោះអ្នកប្រើ",
      "authentication": "ការផ្ទៀងផ្ទាត់",
      "password": "ពាក្យសម្ងាត់",
      "privateKeyFile": "ឯកសារសោឯកជន",
      "keyPassphrase": "ឃ្លាសម្ងាត់របស់សោ",
      "certFile": "ឯកសារវិញ្ញាបនបត្រ",
      "group": "ក្រុម",
      "color": "ពណ៌"
    },
    "authType": {
      "password": "ពាក្យសម្ងាត់",
      "sshKey": "សោ SSH",
      "sshAgent": "ភ្នាក់ងារ SSH",
      "certificate": "វិញ្ញាបនបត្រ"
    },
    "agentHint": "ប្រើ SSH agent ដែលកំពុងដំណើរការ (SSH_AUTH_SOCK)។",
    "test": {
      "success": "ការភ្ជាប់បានជោគជ័យ!"
    },
    "action": {
      "testConnection": "សាកល្បងការភ្ជាប់",
      "testing": "កំពុងសាកល្បង…"
    }
  },
  "hostList": {
    "search": {
      "placeholder": "ស្វែងរកម៉ាស៊ីន…"
    },
    "action": {
      "cancelSelection": "បោះបង់ការជ្រើស",
      "more": "ច្រើនទៀត",
      "selectHosts": "ជ្រើសម៉ាស៊ីន"
    },
    "empty": {
      "noHosts": "មិនទាន់មានម៉ាស៊ីនទេ។ ចុច + ដើម្បីបន្ថែម។",
      "noMatches": "គ្មានម៉ាស៊ីនដែលត្រូវគ្នាទេ។"
    },
    "bulk": {
      "selected": "{count, plural, other {បានជ្រើស #}}",
      "confirmDelete": "បញ្ជាក់ការលុប",
      "delete": "{count, plural, other {លុប #}}"
    },
    "menu": {
      "newTerminal": "ទែមីណាល់ថ្មី",
      "openSFTP": "បើក SFTP",
      "portForwards": "ការបញ្ជូនបន្តច្រក",
      "disconnect": "ផ្ដាច់",
      "connect": "ភ្ជាប់",
      "edit": "កែសម្រួល",
      "export": "នាំចេញ",
      "select": "ជ្រើស",
      "delete": "លុប",
      "lock": "ចាក់សោ",
      "unlock": "ដោះសោ"
    }
  },
  "trustModal": {
    "title": "ម៉ាស៊ីនមិនស្គាល់",
    "subtitle": "មិនអាចបញ្ជាក់ភាពត្រឹមត្រូវរបស់ <b>{hostname}</b> បានទេ។",
    "fingerprintLabel": "ស្នាមម្រាមដៃម៉ាស៊ីន (SHA-256)",
    "body": "តើអ្នកប្រាកដថាចង់បន្តការភ្ជាប់ទេ? ស្នាមម្រាមដៃនេះនឹងត្រូវរក្សាទុកក្នុងបញ្ជីម៉ាស៊ីនដែលស្គាល់។",
    "action": {
      "trustAndConnect": "ទុកចិត្ត និងភ្ជាប់"
    }
  },
  "exportModal": {
    "title": "នាំចេញម៉ាស៊ីន SSH",
    "selectionCount": "{total, plural, other {បានជ្រើស {selected} ក្នុងចំណោម {total} ម៉ាស៊ីន}}",
    "empty": "រកមិនឃើញម៉ាស៊ីនដែលអាចនាំចេញបានទេ។",
    "includeSecrets": {
      "label": "រួមបញ្ចូលពាក្យសម្ងាត់ និងឃ្លាសម្ងាត់របស់សោ",
      "warning": "ព្រមាន៖ ព័ត៌មានសម្គាល់នឹងត្រូវរក្សាទុកជាអត្ថបទធម្មតាក្នុងឯកសារនាំចេញ។ សូមរក្សាឯកសារឱ្យមានសុវត្ថិភាព។"
    },
    "action": {
      "export": "នាំចេញ"
    }
  },
  "settings": {
    "title": "ការកំណត់",
    "section": {
      "general": "ទូទៅ",
      "editor": "កម្មវិធីកែ",
      "terminal": "ទែមីណាល់",
      "clipboard": "ក្ដារតម្បៀតខ្ទាស់",
      "sound": "សំឡេង",
      "startup": "ការចាប់ផ្ដើម",
      "privacy": "ឯកជនភាព និងសុវត្ថិភាព",
      "integrations": "ការភ្ជាប់សេវា"
    },
    "general": {
      "theme": "រចនាប័ទ្ម",
      "language": "ភាសា",
      "fontSize": "ទំហំអក្សរ"
    },
    "theme": {
      "dark": "ងងឹត",
      "light": "ភ្លឺ"
    },
    "editor": {
      "colorScheme": "គម្រោងពណ៌",
      "keyBindings": "គ្រាប់ចុចកាត់",
      "keymap": {
        "default": "លំនាំដើម"
      }
    },
    "terminal": {
      "fontSize": "ទំហំអក្សរ"
    },
    "transfers": {
      "connections": "ការតភ្ជាប់ក្នុងការផ្ទេរធំមួយ",
      "connectionsHint": "ការតភ្ជាប់ច្រើនអាចលឿនជាងលើបណ្ដាញលឿន; ការតភ្ជាប់នីមួយៗចូលម្ដងទៀត។"
    },
    "clipboard": {
      "copyOnSelect": "ចម្លងពេលជ្រើស",
      "copyWithFormatting": "ចម្លងជាមួយទម្រង់",
      "bracketedPaste": "ការបិទភ្ជាប់ក្នុងវង់ក្រចក",
      "bracketedPasteHint": "(ត្រូវការការគាំទ្រពី shell)",
      "bracketedPasteDesc": "ការពារការប្រតិបត្តិពាក្យបញ្ជាដែលបានបិទភ្ជាប់ដោយចៃដន្យ",
      "warnMultiLine": "ព្រមានពេលបិទភ្ជាប់ច្រើនបន្ទាត់",
      "warnMultiLineDesc": "បង្ហាញប្រអប់បញ្ជាក់ពេលបិទភ្ជាប់ច្រើនបន្ទាត់",
      "trimOnCopy": "កាត់ដកចន្លោះ និងការចុះបន្ទាត់",
      "trimOnCopyDesc": "ដកចន្លោះ និងការចុះបន្ទាត់នៅជុំវិញអត្ថបទដែលបានចម្លង"
    },
    "sound": {
      "termBell": "កណ្ដឹងទែមីណាល់",
      "bell": {
        "off": "បិទ",
        "visual": "រូបភាព",
        "audible": "សំឡេង"
      }
    },
    "startup": {
      "autoOpenTerminal": "បើកទែមីណាល់ដោយស្វ័យប្រវត្តិពេលចាប់ផ្ដើមកម្មវិធី",
      "restoreTabsOnStart": "ស្ដារផ្ទាំងទែមីណាល់ពេលចាប់ផ្ដើមកម្មវិធី"
    },
    "privacy": {
      "secureMode": "របៀបសុវត្ថិភាព",
      "secureModeDesc": "ធ្វើឱ្យបង្អួចព្រិលពេលចាក់សោ",
      "inactivityTimeout": "ពេលផុតកំណត់ពេលអសកម្ម",
      "timeout": {
        "never": "មិនដែល",
        "30s": "30 វិនាទី",
        "1m": "1 នាទី",
        "2m": "2 នាទី",
        "5m": "5 នាទី",
        "10m": "10 នាទី",
        "30m": "30 នាទី"
      },
      "passwordMismatch": "ពាក្យសម្ងាត់មិនត្រូវគ្នា",
      "passwordSaveFailed": "មិនអាចរក្សាទុកពាក្យសម្ងាត់បានទេ",
      "lockOnFocusLoss": "ចាក់សោពេលបាត់ការផ្ដោត",
      "lockOnFocusLossDesc": "ចាក់សោពេលកម្មវិធីលែងជាបង្អួចសកម្ម",
      "setUnlockPassword": "កំណត់ពាក្យសម្ងាត់ដោះសោ",
      "changeUnlockPassword": "ប្ដូរពាក្យសម្ងាត់ដោះសោ",
      "newPasswordPlaceholder": "ពាក្យសម្ងាត់ថ្មី",
      "confirmPasswordPlaceholder": "បញ្ជាក់ពាក្យសម្ងាត់",
      "passwordSaved": "បានរក្សាទុកពាក្យសម្ងាត់",
      "savePassword": "រក្សាទុកពាក្យសម្ងាត់",
      "clearPassword": "សម្អាតពាក្យសម្ងាត់"
    },
    "integrations": {
      "shareWithKelvorDB": "ចែករំលែកជាមួយ KelvorDB",
      "shareWithKelvorDBDesc": "អនុញ្ញាតឱ្យ KelvorDB នាំចូលម៉ាស៊ីន SSH របស់អ្នកពេលបង្កើតការភ្ជាប់តាមផ្លូវរូងក្រោមដី"
    }
  },
  "shortcodes": {
    "title": "កូដកាត់",
    "subtitle": "វាយ #គន្លឹះ ក្នុងទែមីណាល់ណាមួយ ហើយចុច Enter",
    "empty": "មិនទាន់មានកូដកាត់ទេ។",
    "form": {
      "triggerPlaceholder": "គន្លឹះ",
      "descriptionPlaceholder": "ការពិពណ៌នា (ស្រេចចិត្ត)",
      "commandPlaceholder": "ពាក្យបញ្ជាដែលត្រូវដំណើរការ"
    },
    "column": {
      "trigger": "គន្លឹះ",
      "description": "ការពិពណ៌នា",
      "command": "ពាក្យបញ្ជា"
    },
    "action": {
      "edit": "កែសម្រួលកូដកាត់"
    },
    "error": {
      "triggerRequired": "ត្រូវការគន្លឹះ",
      "commandRequired": "ត្រូវការពាក្យបញ្ជា",
      "saveFailed": "រក្សាទុកមិនបាន"
    }
  },
  "sftp": {
    "pane": {
      "local": "មូលដ្ឋាន",
      "remote": "ពីចម្ងាយ"
    },
    "column": {
      "name": "ឈ្មោះ",
      "size": "ទំហំ",
      "modified": "បានកែប្រែ",
      "permissions": "សិទ្ធិ"
    },
    "action": {
      "upload": "ផ្ទុកឡើង",
      "uploadBtn": "ផ្ទុកឡើងធាតុដែលបានជ្រើស",
      "download": "ទាញយក",
      "downloadBtn": "ទាញយកធាតុដែលបានជ្រើស",
      "newFolder": "ថតថ្មី",
      "newFile": "ឯកសារថ្មី"
    },
    "status": {
      "transferring": "កំពុងផ្ទេរ {name}…"
    },
    "modal": {
      "rename": "ប្ដូរឈ្មោះ",
      "newName": "ឈ្មោះថ្មី",
      "newFolder": "ថតថ្មី",
      "folderName": "ឈ្មោះថត",
      "newFile": "ឯកសារថ្មី",
      "fileName": "ឈ្មោះឯកសារ"
    },
    "confirm": {
      "delete": "លុប {name} ឬ?"
    },
    "error": {
      "uploadFailed": "ការផ្ទុកឡើងបរាជ័យ៖ {message}",
      "downloadFailed": "ការទាញយកបរាជ័យ៖ {message}",
      "deleteFailed": "ការលុបបរាជ័យ៖ {message}",
      "renameFailed": "ការប្ដូរឈ្មោះបរាជ័យ៖ {message}",
      "failed": "ប្រតិបត្តិការបរាជ័យ៖ {message}"
    },
    "context": {
      "uploadToRemote": "ផ្ទុកឡើងទៅម៉ាស៊ីនមេ",
      "downloadToLocal": "ទាញយកមកមូលដ្ឋាន",
      "openInEditor": "បើកក្នុងកម្មវិធីកែ",
      "chmod": "ប្ដូរសិទ្ធិ",
      "chown": "ប្ដូរម្ចាស់",
      "rename": "ប្ដូរឈ្មោះ",
      "delete": "លុប"
    }
  },
  "chmodModal": {
    "titleChmod": "ប្ដូរសិទ្ធិ",
    "titleChown": "ប្ដូរម្ចាស់",
    "warning": "វានឹងប្ដូរសិទ្ធិរបស់ធាតុដែលបានជ្រើស។",
    "warningRecursive": "វានឹងប្ដូរធាតុនីមួយៗក្នុងថតផងដែរ។",
    "octalMode": "របៀបគោលប្រាំបី",
    "octalError": "បញ្ចូលខ្ទង់គោលប្រាំបីបី ឬបួនខ្ទង់",
    "uid": "ID អ្នកប្រើ",
    "gid": "ID ក្រុម",
    "applyRecursively": "អនុវត្តបន្តចុះក្រោម",
    "allNestedContents": "មាតិកាខាងក្នុងទាំងអស់",
    "applyTo": "អនុវត្តលើ",
    "applyToOptions": {
      "all": "ឯកសារ និងថត",
      "filesOnly": "តែឯកសារ",
      "dirsOnly": "តែថត"
    },
    "error": {
      "invalidOctal": "របៀបគោលប្រាំបីមិនត្រឹមត្រូវ",
      "invalidUidGid": "ID អ្នកប្រើ ឬក្រុមមិនត្រឹមត្រូវ"
    },
    "action": {
      "apply": "អនុវត្ត",
      "applying": "កំពុងអនុវត្ត…"
    }
  },
  "forward": {
    "title": "ការបញ្ជូនបន្តច្រក",
    "empty": "មិនទាន់មានការបញ្ជូនបន្តច្រកទេ។",
    "section": {
      "active": "សកម្ម",
      "saved": "បានរក្សាទុក"
    },
    "action": {
      "newForward": "ការបញ្ជូនបន្តថ្មី",
      "update": "ធ្វើបច្ចុប្បន្នភាព",
      "save": "រក្សាទុក"
    },
    "form": {
      "editTitle": "កែសម្រួលការបញ្ជូនបន្ត",
      "newTitle": "ការបញ្ជូនបន្តថ្មី",
      "direction": "ទិស",
      "localToRemote": "មូលដ្ឋាន → ពីចម្ងាយ",
      "remoteToLocal": "ពីចម្ងាយ → មូលដ្ឋាន",
      "label": "ស្លាក",
      "labelOptional": "ស្លាក (ស្រេចចិត្ត)",
      "labelPlaceholder": "ផ្លូវរូងមូលដ្ឋានទិន្នន័យ",
      "localHost": "ម៉ាស៊ីនមូលដ្ឋាន",
      "localPort": "ច្រកមូលដ្ឋាន",
      "remoteHost": "ម៉ាស៊ីនពីចម្ងាយ",
      "remotePort": "ច្រកពីចម្ងាយ",
      "autoStart": "ចាប់ផ្ដើមពេលភ្ជាប់"
    },
    "status": {
      "started": "បានចាប់ផ្ដើមការបញ្ជូនបន្ត",
      "stopped": "បានបញ្ឈប់ការបញ្ជូនបន្ត",
      "deleted": "បានលុបការបញ្ជូនបន្ត",
      "updated": "បានធ្វើបច្ចុប្បន្នភាពការបញ្ជូនបន្ត",
      "saved": "បានរក្សាទុកការបញ្ជូនបន្ត"
    },
    "error": {
      "loadFailed": "មិនអាចផ្ទុកការបញ្ជូនបន្តបានទេ",
      "startFailed": "មិនអាចចាប់ផ្ដើមការបញ្ជូនបន្តបានទេ",
      "stopFailed": "មិនអាចបញ្ឈប់ការបញ្ជូនបន្តបានទេ",
      "deleteFailed": "មិនអាចលុបការបញ្ជូនបន្តបានទេ",
      "remoteHostRequired": "ត្រូវការម៉ាស៊ីនពីចម្ងាយ",
      "localPortInvalid": "ច្រកមូលដ្ឋានត្រូវនៅចន្លោះ 1 ដល់ 65535",
      "remotePortInvalid": "ច្រកពីចម្ងាយត្រូវនៅចន្លោះ 1 ដល់ 65535"
    }
  },
  "editor": {
    "unsaved": "ការផ្លាស់ប្ដូរមិនទាន់រក្សាទុក",
    "fileTooLarge": "ឯកសារធំពេក",
    "fileTooLargeDesc": "ឯកសារនេះធំពេកមិនអាចបើកក្នុងកម្មវិធីកែបានទេ។",
    "action": {
      "save": "រក្សាទុក",
      "saving": "កំពុងរក្សាទុក…"
    },
    "error": {
      "saveFailed": "រក្សាទុកមិនបាន៖ {message}"
    }
  }
};

export default km;
