// Lao texts of the interface. Keys it lacks show in English.
const lo = {
  "common": {
    "cancel": "ຍົກເລີກ",
    "save": "ບັນທຶກ",
    "saving": "ກຳລັງບັນທຶກ…",
    "loading": "ກຳລັງໂຫຼດ…",
    "add": "ເພີ່ມ",
    "refresh": "ໂຫຼດຄືນ",
    "optional": "ບໍ່ບັງຄັບ",
    "selectAll": "ເລືອກທັງໝົດ",
    "deselectAll": "ຍົກເລີກການເລືອກທັງໝົດ",
    "browse": "ເລືອກໄຟລ໌",
    "ok": "ຕົກລົງ",
    "stop": "ຢຸດ",
    "start": "ເລີ່ມ",
    "up": "ຂຶ້ນ",
    "close": "ປິດ",
    "edit": "ແກ້ໄຂ",
    "delete": "ລຶບ",
    "confirm": "ຢືນຢັນ"
  },
  "welcome": {
    "title": "KelvorSSH",
    "subtitle": "ສ້າງມາເພື່ອນັກພັດທະນາທີ່ເຮັດວຽກໄວ",
    "action": {
      "browseHosts": "ເບິ່ງໂຮສ"
    }
  },
  "sidebar": {
    "nav": {
      "home": "ໜ້າຫຼັກ",
      "shortcodes": "ໂຄດລັດ",
      "settings": "ການຕັ້ງຄ່າ",
      "hosts": "ໂຮສ"
    },
    "panel": {
      "hostsHeading": "ໂຮສ",
      "collapseAll": "ຫຍໍ້ທຸກກຸ່ມ",
      "expandAll": "ຂະຫຍາຍທຸກກຸ່ມ",
      "importHosts": "ນຳເຂົ້າໂຮສຈາກໄຟລ໌",
      "exportHosts": "ສົ່ງອອກໂຮສເປັນໄຟລ໌",
      "newHost": "ໂຮສໃໝ່"
    },
    "import": {
      "success": "{count, plural, other {ນຳເຂົ້າ # ໂຮສແລ້ວ}}",
      "failed": "ນຳເຂົ້າບໍ່ສຳເລັດ"
    }
  },
  "statusBar": {
    "connected": "{count, plural, =0 {ເຊື່ອມຕໍ່ 0} other {ເຊື່ອມຕໍ່ #}}"
  },
  "hostForm": {
    "editTitle": "ແກ້ໄຂໂຮສ",
    "newTitle": "ໂຮສໃໝ່",
    "field": {
      "name": "ຊື່",
      "hostIp": "ໂຮສ / IP",
      "port": "ພອດ",
      "username": "ຊື່ຜູ້ໃຊ້",
      "authentication": "ການຢືນຢັນຕົວຕົນ",
      "password": "ລະຫັດຜ່ານ",
      "privateKeyFile": "ໄຟລ໌ກະແຈສ່ວນຕົວ",
      "keyPassphrase": "ວະລີລະຫັດຂອງກະແຈ",
      "certFile": "ໄຟລ໌ໃບຢັ້ງຢືນ",
      "group": "ກຸ່ມ",
      "color": "ສີ"
    },
    "authType": {
      "password": "ລະຫັດຜ່ານ",
      "sshKey": "ກະແຈ SSH",
      "sshAgent": "ເອເຈນ SSH",
      "certificate": "ໃບຢັ້ງຢືນ"
    },
    "agentHint": "ໃຊ້ SSH agent ທີ່ກຳລັງເຮັດວຽກ (SSH_AUTH_SOCK).",
    "test": {
      "success": "ເຊື່ອມຕໍ່ສຳເລັດ!"
    },
    "action": {
      "testConnection": "ທົດສອບການເຊື່ອມຕໍ່",
      "testing": "ກຳລັງທົດສອບ…"
    }
  },
  "hostList": {
    "search": {
      "placeholder": "ຄົ້ນຫາໂຮສ…"
    },
    "action": {
      "cancelSelection": "ຍົກເລີກການເລືອກ",
      "more": "ເພີ່ມເຕີມ",
      "selectHosts": "ເລືອກໂຮສ"
    },
    "empty": {
      "noHosts": "ຍັງບໍ່ມີໂຮສ. ກົດ + ເພື່ອເພີ່ມ.",
      "noMatches": "ບໍ່ມີໂຮສທີ່ກົງກັນ."
    },
    "bulk": {
      "selected": "{count, plural, other {ເລືອກແລ້ວ #}}",
      "confirmDelete": "ຢືນຢັນການລຶບ",
      "delete": "{count, plural, other {ລຶບ #}}"
    },
    "menu": {
      "newTerminal": "ເທີມິນອນໃໝ່",
      "openSFTP": "ເປີດ SFTP",
      "portForwards": "ການສົ່ງຕໍ່ພອດ",
      "disconnect": "ຕັດການເຊື່ອມຕໍ່",
      "connect": "ເຊື່ອມຕໍ່",
      "edit": "ແກ້ໄຂ",
      "export": "ສົ່ງອອກ",
      "select": "ເລືອກ",
      "delete": "ລຶບ",
      "lock": "ລັອກ",
      "unlock": "ປົດລັອກ"
    }
  },
  "trustModal": {
    "title": "ໂຮສທີ່ບໍ່ຮູ້ຈັກ",
    "subtitle": "ບໍ່ສາມາດຢືນຢັນຄວາມຖືກຕ້ອງຂອງ <b>{hostname}</b> ໄດ້.",
    "fingerprintLabel": "ລາຍນິ້ວມືຂອງໂຮສ (SHA-256)",
    "body": "ທ່ານແນ່ໃຈບໍ່ວ່າຈະເຊື່ອມຕໍ່ຕໍ່? ລາຍນິ້ວມືນີ້ຈະຖືກບັນທຶກໄວ້ໃນລາຍຊື່ໂຮສທີ່ຮູ້ຈັກ.",
    "action": {
      "trustAndConnect": "ເຊື່ອຖື ແລະ ເຊື່ອມຕໍ່"
    }
  },
  "exportModal": {
    "title": "ສົ່ງອອກໂຮສ SSH",
    "selectionCount": "{total, plural, other {ເລືອກ {selected} ຈາກ {total} ໂຮສ}}",
    "empty": "ບໍ່ພົບໂຮສທີ່ສົ່ງອອກໄດ້.",
    "includeSecrets": {
      "label": "ລວມລະຫັດຜ່ານ ແລະ ວະລີລະຫັດຂອງກະແຈ",
      "warning": "ຄຳເຕືອນ: ຂໍ້ມູນເຂົ້າລະບົບຈະຖືກເກັບເປັນຂໍ້ຄວາມທຳມະດາໃນໄຟລ໌ສົ່ງອອກ. ກະລຸນາເກັບໄຟລ໌ໄວ້ໃຫ້ປອດໄພ."
    },
    "action": {
      "export": "ສົ່ງອອກ"
    }
  },
  "settings": {
    "title": "ການຕັ້ງຄ່າ",
    "section": {
      "general": "ທົ່ວໄປ",
      "editor": "ຕົວແກ້ໄຂ",
      "terminal": "ເທີມິນອນ",
      "clipboard": "ຄລິບບອດ",
      "sound": "ສຽງ",
      "startup": "ການເລີ່ມຕົ້ນ",
      "privacy": "ຄວາມເປັນສ່ວນຕົວ ແລະ ຄວາມປອດໄພ",
      "integrations": "ການເຊື່ອມໂຍງ"
    },
    "general": {
      "theme": "ຮູບແບບ",
      "language": "ພາສາ",
      "fontSize": "ຂະໜາດຕົວອັກສອນ"
    },
    "theme": {
      "dark": "ມືດ",
      "light": "ແຈ້ງ"
    },
    "editor": {
      "colorScheme": "ຊຸດສີ",
      "keyBindings": "ປຸ່ມລັດ",
      "keymap": {
        "default": "ຄ່າເລີ່ມຕົ້ນ"
      }
    },
    "terminal": {
      "fontSize": "ຂະໜາດຕົວອັກສອນ"
    },
    "transfers": {
      "connections": "ການເຊື່ອມຕໍ່ຕໍ່ການໂອນຂະໜາດໃຫຍ່",
      "connectionsHint": "ການເຊື່ອມຕໍ່ຫຼາຍຂຶ້ນອາດໄວກວ່າໃນເຄືອຂ່າຍທີ່ໄວ; ແຕ່ລະການເຊື່ອມຕໍ່ຈະເຂົ້າສູ່ລະບົບໃໝ່."
    },
    "clipboard": {
      "copyOnSelect": "ສຳເນົາເມື່ອເລືອກ",
      "copyWithFormatting": "ສຳເນົາພ້ອມຮູບແບບ",
      "bracketedPaste": "ການວາງແບບມີວົງເລັບ",
      "bracketedPasteHint": "(ຕ້ອງການການຮອງຮັບຈາກ shell)",
      "bracketedPasteDesc": "ປ້ອງກັນການເອີ້ນໃຊ້ຄຳສັ່ງທີ່ວາງໂດຍບໍ່ຕັ້ງໃຈ",
      "warnMultiLine": "ເຕືອນເມື່ອວາງຫຼາຍແຖວ",
      "warnMultiLineDesc": "ສະແດງກ່ອງຢືນຢັນເມື່ອວາງຫຼາຍແຖວ",
      "trimOnCopy": "ຕັດຍະຫວ່າງ ແລະ ການຂຶ້ນແຖວໃໝ່",
      "trimOnCopyDesc": "ລຶບຍະຫວ່າງ ແລະ ການຂຶ້ນແຖວໃໝ່ອ້ອມຂໍ້ຄວາມທີ່ສຳເນົາ"
    },
    "sound": {
      "termBell": "ກະດິ່ງເທີມິນອນ",
      "bell": {
        "off": "ປິດ",
        "visual": "ພາບ",
        "audible": "ສຽງ"
      }
    },
    "startup": {
      "autoOpenTerminal": "ເປີດເທີມິນອນອັດຕະໂນມັດເມື່ອເລີ່ມແອັບ",
      "restoreTabsOnStart": "ກູ້ຄືນແຖບເທີມິນອນເມື່ອເລີ່ມແອັບ"
    },
    "privacy": {
      "secureMode": "ໂໝດປອດໄພ",
      "secureModeDesc": "ເຮັດໃຫ້ໜ້າຕ່າງມົວເມື່ອຖືກລັອກ",
      "inactivityTimeout": "ໝົດເວລາເມື່ອບໍ່ມີການໃຊ້ງານ",
      "timeout": {
        "never": "ບໍ່ເຄີຍ",
        "30s": "30 ວິນາທີ",
        "1m": "1 ນາທີ",
        "2m": "2 ນາທີ",
        "5m": "5 ນາທີ",
        "10m": "10 ນາທີ",
        "30m": "30 ນາທີ"
      },
      "passwordMismatch": "ລະຫັດຜ່ານບໍ່ກົງກັນ",
      "passwordSaveFailed": "ບັນທຶກລະຫັດຜ່ານບໍ່ສຳເລັດ",
      "lockOnFocusLoss": "ລັອກເມື່ອເສຍໂຟກັສ",
      "lockOnFocusLossDesc": "ລັອກເມື່ອແອັບບໍ່ແມ່ນໜ້າຕ່າງທີ່ໃຊ້ງານຢູ່",
      "setUnlockPassword": "ຕັ້ງລະຫັດປົດລັອກ",
      "changeUnlockPassword": "ປ່ຽນລະຫັດປົດລັອກ",
      "newPasswordPlaceholder": "ລະຫັດຜ່ານໃໝ່",
      "confirmPasswordPlaceholder": "ຢືນຢັນລະຫັດຜ່ານ",
      "passwordSaved": "ບັນທຶກລະຫັດຜ່ານແລ້ວ",
      "savePassword": "ບັນທຶກລະຫັດຜ່ານ",
      "clearPassword": "ລຶບລະຫັດຜ່ານ"
    },
    "integrations": {
      "shareWithKelvorDB": "ແບ່ງປັນກັບ KelvorDB",
      "shareWithKelvorDBDesc": "ອະນຸຍາດໃຫ້ KelvorDB ນຳເຂົ້າໂຮສ SSH ຂອງທ່ານເມື່ອສ້າງການເຊື່ອມຕໍ່ແບບອຸໂມງ"
    }
  },
  "shortcodes": {
    "title": "ໂຄດລັດ",
    "subtitle": "ພິມ #ຕົວກະຕຸ້ນ ໃນເທີມິນອນໃດກໍໄດ້ ແລ້ວກົດ Enter",
    "empty": "ຍັງບໍ່ມີໂຄດລັດ.",
    "form": {
      "triggerPlaceholder": "ຕົວກະຕຸ້ນ",
      "descriptionPlaceholder": "ຄຳອະທິບາຍ (ບໍ່ບັງຄັບ)",
      "commandPlaceholder": "ຄຳສັ່ງທີ່ຈະເອີ້ນໃຊ້"
    },
    "column": {
      "trigger": "ຕົວກະຕຸ້ນ",
      "description": "ຄຳອະທິບາຍ",
      "command": "ຄຳສັ່ງ"
    },
    "action": {
      "edit": "ແກ້ໄຂໂຄດລັດ"
    },
    "error": {
      "triggerRequired": "ຕ້ອງລະບຸຕົວກະຕຸ້ນ",
      "commandRequired": "ຕ້ອງລະບຸຄຳສັ່ງ",
      "saveFailed": "ບັນທຶກບໍ່ສຳເລັດ"
    }
  },
  "sftp": {
    "pane": {
      "local": "ເຄື່ອງນີ້",
      "remote": "ທາງໄກ"
    },
    "column": {
      "name": "ຊື່",
      "size": "ຂະໜາດ",
      "modified": "ແກ້ໄຂລ່າສຸດ",
      "permissions": "ສິດ"
    },
    "action": {
      "upload": "ອັບໂຫຼດ",
      "uploadBtn": "ອັບໂຫຼດທີ່ເລືອກ",
      "download": "ດາວໂຫຼດ",
      "downloadBtn": "ດາວໂຫຼດທີ່ເລືອກ",
      "newFolder": "ໂຟນເດີໃໝ່",
      "newFile": "ໄຟລ໌ໃໝ່"
    },
    "status": {
      "transferring": "ກຳລັງໂອນ {name}…"
    },
    "modal": {
      "rename": "ປ່ຽນຊື່",
      "newName": "ຊື່ໃໝ່",
      "newFolder": "ໂຟນເດີໃໝ່",
      "folderName": "ຊື່ໂຟນເດີ",
      "newFile": "ໄຟລ໌ໃໝ່",
      "fileName": "ຊື່ໄຟລ໌"
    },
    "confirm": {
      "delete": "ລຶບ {name} ບໍ?"
    },
    "error": {
      "uploadFailed": "ອັບໂຫຼດບໍ່ສຳເລັດ: {message}",
      "downloadFailed": "ດາວໂຫຼດບໍ່ສຳເລັດ: {message}",
      "deleteFailed": "ລຶບບໍ່ສຳເລັດ: {message}",
      "renameFailed": "ປ່ຽນຊື່ບໍ່ສຳເລັດ: {message}",
      "failed": "ການດຳເນີນການບໍ່ສຳເລັດ: {message}"
    },
    "context": {
      "uploadToRemote": "ອັບໂຫຼດໄປເຊີບເວີ",
      "downloadToLocal": "ດາວໂຫຼດມາເຄື່ອງນີ້",
      "openInEditor": "ເປີດໃນຕົວແກ້ໄຂ",
      "chmod": "ປ່ຽນສິດ",
      "chown": "ປ່ຽນເຈົ້າຂອງ",
      "rename": "ປ່ຽນຊື່",
      "delete": "ລຶບ"
    }
  },
  "chmodModal": {
    "titleChmod": "ປ່ຽນສິດ",
    "titleChown": "ປ່ຽນເຈົ້າຂອງ",
    "warning": "ການດຳເນີນການນີ້ຈະປ່ຽນສິດຂອງລາຍການທີ່ເລືອກ.",
    "warningRecursive": "ການດຳເນີນການນີ້ຈະປ່ຽນທຸກລາຍການໃນໂຟນເດີນຳ.",
    "octalMode": "ໂໝດເລກຖານແປດ",
    "octalError": "ປ້ອນເລກຖານແປດສາມ ຫຼື ສີ່ຫຼັກ",
    "uid": "ID ຜູ້ໃຊ້",
    "gid": "ID ກຸ່ມ",
    "applyRecursively": "ນຳໃຊ້ແບບຊ້ຳລົງໄປ",
    "allNestedContents": "ເນື້ອຫາທັງໝົດທີ່ຢູ່ພາຍໃນ",
    "applyTo": "ນຳໃຊ້ກັບ",
    "applyToOptions": {
      "all": "ໄຟລ໌ ແລະ ໂຟນເດີ",
      "filesOnly": "ສະເພາະໄຟລ໌",
      "dirsOnly": "ສະເພາະໂຟນເດີ"
    },
    "error": {
      "invalidOctal": "ໂໝດເລກຖານແປດບໍ່ຖືກຕ້ອງ",
      "invalidUidGid": "ID ຜູ້ໃຊ້ ຫຼື ກຸ່ມບໍ່ຖືກຕ້ອງ"
    },
    "action": {
      "apply": "ນຳໃຊ້",
      "applying": "ກຳລັງນຳໃຊ້…"
    }
  },
  "forward": {
    "title": "ການສົ່ງຕໍ່ພອດ",
    "empty": "ຍັງບໍ່ມີການສົ່ງຕໍ່ພອດ.",
    "section": {
      "active": "ກຳລັງເຮັດວຽກ",
      "saved": "ບັນທຶກໄວ້"
    },
    "action": {
      "newForward": "ການສົ່ງຕໍ່ໃໝ່",
      "update": "ອັບເດດ",
      "save": "ບັນທຶກ"
    },
    "form": {
      "editTitle": "ແກ້ໄຂການສົ່ງຕໍ່",
      "newTitle": "ການສົ່ງຕໍ່ໃໝ່",
      "direction": "ທິດທາງ",
      "localToRemote": "ເຄື່ອງນີ້ → ທາງໄກ",
      "remoteToLocal": "ທາງໄກ → ເຄື່ອງນີ້",
      "label": "ປ້າຍຊື່",
      "labelOptional": "ປ້າຍຊື່ (ບໍ່ບັງຄັບ)",
      "labelPlaceholder": "ອຸໂມງຖານຂໍ້ມູນ",
      "localHost": "ໂຮສໃນເຄື່ອງ",
      "localPort": "ພອດໃນເຄື່ອງ",
      "remoteHost": "ໂຮສທາງໄກ",
      "remotePort": "ພອດທາງໄກ",
      "autoStart": "ເລີ່ມເມື່ອເຊື່ອມຕໍ່"
    },
    "status": {
      "started": "ເລີ່ມການສົ່ງຕໍ່ແລ້ວ",
      "stopped": "ຢຸດການສົ່ງຕໍ່ແລ້ວ",
      "deleted": "ລຶບການສົ່ງຕໍ່ແລ້ວ",
      "updated": "ອັບເດດການສົ່ງຕໍ່ແລ້ວ",
      "saved": "ບັນທຶກການສົ່ງຕໍ່ແລ້ວ"
    },
    "error": {
      "loadFailed": "ໂຫຼດການສົ່ງຕໍ່ບໍ່ສຳເລັດ",
      "startFailed": "ເລີ່ມການສົ່ງຕໍ່ບໍ່ສຳເລັດ",
      "stopFailed": "ຢຸດການສົ່ງຕໍ່ບໍ່ສຳເລັດ",
      "deleteFailed": "ລຶບການສົ່ງຕໍ່ບໍ່ສຳເລັດ",
      "remoteHostRequired": "ຕ້ອງລະບຸໂຮສທາງໄກ",
      "localPortInvalid": "ພອດໃນເຄື່ອງຕ້ອງຢູ່ລະຫວ່າງ 1 ຫາ 65535",
      "remotePortInvalid": "ພອດທາງໄກຕ້ອງຢູ່ລະຫວ່າງ 1 ຫາ 65535"
    }
  },
  "editor": {
    "unsaved": "ມີການປ່ຽນແປງທີ່ຍັງບໍ່ໄດ້ບັນທຶກ",
    "fileTooLarge": "ໄຟລ໌ໃຫຍ່ເກີນໄປ",
    "fileTooLargeDesc": "ໄຟລ໌ນີ້ໃຫຍ່ເກີນກວ່າຈະເປີດໃນຕົວແກ້ໄຂໄດ້.",
    "action": {
      "save": "ບັນທຶກ",
      "saving": "ກຳລັງບັນທຶກ…"
    },
    "error": {
      "saveFailed": "ບັນທຶກບໍ່ສຳເລັດ: {message}"
    }
  }
};

export default lo;
