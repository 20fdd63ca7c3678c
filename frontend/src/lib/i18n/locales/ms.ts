// Malay texts of the interface. Keys it lacks show in English.
const ms = {
  "common": {
    "cancel": "Batal",
    "save": "Simpan",
    "saving": "Menyimpan…",
    "loading": "Memuatkan…",
    "add": "Tambah",
    "refresh": "Muat semula",
    "optional": "pilihan",
    "selectAll": "Pilih semua",
    "deselectAll": "Nyahpilih semua",
    "browse": "Semak imbas",
    "ok": "OK",
    "stop": "Henti",
    "start": "Mula",
    "up": "Naik",
    "close": "Tutup",
    "edit": "Sunting",
    "delete": "Padam",
    "confirm": "Sahkan"
  },
  "welcome": {
    "title": "KelvorSSH",
    "subtitle": "dibina untuk pembangun yang bergerak pantas",
    "action": {
      "browseHosts": "Lihat hos"
    }
  },
  "sidebar": {
    "nav": {
      "home": "Utama",
      "shortcodes": "Kod pintas",
      "settings": "Tetapan",
      "hosts": "Hos"
    },
    "panel": {
      "hostsHeading": "Hos",
      "collapseAll": "Runtuhkan semua kumpulan",
      "expandAll": "Kembangkan semua kumpulan",
      "importHosts": "Import hos daripada fail",
      "exportHosts": "Eksport hos ke fail",
      "newHost": "Hos baharu"
    },
    "import": {
      "success": "{count, plural, other {# hos diimport}}",
      "failed": "Import gagal"
    }
  },
  "statusBar": {
    "connected": "{count, plural, =0 {0 disambungkan} other {# disambungkan}}"
  },
  "hostForm": {
    "editTitle": "Sunting hos",
    "newTitle": "Hos baharu",
    "field": {
      "name": "Nama",
      "hostIp": "Hos / IP",
      "port": "Port",
      "username": "Nama pengguna",
      "authentication": "Pengesahan",
      "password": "Kata laluan",
      "privateKeyFile": "Fail kunci peribadi",
      "keyPassphrase": "Frasa laluan kunci",
      "certFile": "Fail sijil",
      "group": "Kumpulan",
      "color": "Warna"
    },
    "authType": {
      "password": "Kata laluan",
      "sshKey": "Kunci SSH",
      "sshAgent": "Ejen SSH",
      "certificate": "Sijil"
    },
    "agentHint": "Menggunakan ejen SSH yang sedang berjalan (SSH_AUTH_SOCK).",
    "test": {
      "success": "Sambungan berjaya!"
    },
    "action": {
      "testConnection": "Uji sambungan",
      "testing": "Menguji…"
    }
  },
  "hostList": {
    "search": {
      "placeholder": "Cari hos…"
    },
    "action": {
      "cancelSelection": "Batalkan pilihan",
      "more": "Lagi",
      "selectHosts": "Pilih hos"
    },
    "empty": {
      "noHosts": "Belum ada hos. Klik + untuk menambah.",
      "noMatches": "Tiada hos yang sepadan."
    },
    "bulk": {
      "selected": "{count, plural, other {# dipilih}}",
      "confirmDelete": "Sahkan pemadaman",
      "delete": "{count, plural, other {Padam #}}"
    },
    "menu": {
      "newTerminal": "Terminal baharu",
      "openSFTP": "Buka SFTP",
      "portForwards": "Pemajuan port",
      "disconnect": "Putuskan sambungan",
      "connect": "Sambung",
      "edit": "Sunting",
      "export": "Eksport",
      "select": "Pilih",
      "delete": "Padam",
      "lock": "Kunci",
      "unlock": "Buka kunci"
    }
  },
  "trustModal": {
    "title": "Hos tidak dikenali",
    "subtitle": "Ketulenan <b>{hostname}</b> tidak dapat dipastikan.",
    "fingerprintLabel": "Cap jari hos (SHA-256)",
    "body": "Adakah anda pasti mahu meneruskan sambungan? Cap jari ini akan disimpan dalam senarai hos yang dikenali.",
    "action": {
      "trustAndConnect": "Percaya & sambung"
    }
  },
  "exportModal": {
    "title": "Eksport hos SSH",
    "selectionCount": "{total, plural, other {{selected} daripada {total} hos dipilih}}",
    "empty": "Tiada hos yang boleh dieksport.",
    "includeSecrets": {
      "label": "Sertakan kata laluan & frasa laluan kunci",
      "warning": "Amaran: bukti kelayakan akan disimpan sebagai teks biasa dalam fail eksport. Simpan fail dengan selamat."
    },
    "action": {
      "export": "Eksport"
    }
  },
  "settings": {
    "title": "Tetapan",
    "section": {
      "general": "Umum",
      "editor": "Editor",
      "terminal": "Terminal",
      "clipboard": "Papan keratan",
      "sound": "Bunyi",
      "startup": "Permulaan",
      "privacy": "Privasi & keselamatan",
      "integrations": "Integrasi"
    },
    "general": {
      "theme": "Tema",
      "language": "Bahasa",
      "fontSize": "Saiz fon"
    },
    "theme": {
      "dark": "Gelap",
      "light": "Cerah"
    },
    "editor": {
      "colorScheme": "Skema warna",
      "keyBindings": "Ikatan kekunci",
      "keymap": {
        "default": "Lalai"
      }
    },
    "terminal": {
      "fontSize": "Saiz fon"
    },
    "transfers": {
      "connections": "Sambungan bagi setiap pemindahan besar",
      "connectionsHint": "Lebih banyak sambungan boleh lebih pantas pada rangkaian pantas; setiap satu log masuk semula."
    },
    "clipboard": {
      "copyOnSelect": "Salin apabila dipilih",
      "copyWithFormatting": "Salin dengan pemformatan",
      "bracketedPaste": "Tampal berpembatas",
      "bracketedPasteHint": "(memerlukan sokongan shell)",
      "bracketedPasteDesc": "Menghalang arahan yang ditampal daripada dilaksanakan secara tidak sengaja",
      "warnMultiLine": "Beri amaran apabila menampal berbilang baris",
      "warnMultiLineDesc": "Tunjukkan pengesahan apabila menampal beberapa baris",
      "trimOnCopy": "Pangkas ruang kosong dan baris baharu",
      "trimOnCopyDesc": "Buang ruang kosong dan baris baharu di sekeliling teks yang disalin"
    },
    "sound": {
      "termBell": "Loceng terminal",
      "bell": {
        "off": "Mati",
        "visual": "Visual",
        "audible": "Berbunyi"
      }
    },
    "startup": {
      "autoOpenTerminal": "Buka terminal secara automatik semasa aplikasi bermula",
      "restoreTabsOnStart": "Pulihkan tab terminal semasa aplikasi bermula"
    },
    "privacy": {
      "secureMode": "Mod selamat",
      "secureModeDesc": "Kaburkan tetingkap apabila dikunci",
      "inactivityTimeout": "Tamat masa ketidakaktifan",
      "timeout": {
        "never": "Tidak pernah",
        "30s": "30 saat",
        "1m": "1 minit",
        "2m": "2 minit",
        "5m": "5 minit",
        "10m": "10 minit",
        "30m": "30 minit"
      },
      "passwordMismatch": "Kata laluan tidak sepadan",
      "passwordSaveFailed": "Gagal menyimpan kata laluan",
      "lockOnFocusLoss": "Kunci apabila hilang fokus",
      "lockOnFocusLossDesc": "Kunci apabila aplikasi bukan lagi tetingkap aktif",
      "setUnlockPassword": "Tetapkan kata laluan buka kunci",
      "changeUnlockPassword": "Tukar kata laluan buka kunci",
      "newPasswordPlaceholder": "Kata laluan baharu",
      "confirmPasswordPlaceholder": "Sahkan kata laluan",
      "passwordSaved": "Kata laluan disimpan",
      "savePassword": "Simpan kata laluan",
      "clearPassword": "Kosongkan kata laluan"
    },
    "integrations": {
      "shareWithKelvorDB": "Kongsi dengan KelvorDB",
      "shareWithKelvorDBDesc": "Benarkan KelvorDB mengimport hos SSH anda semasa mencipta sambungan terowong"
    }
  },
  "shortcodes": {
    "title": "Kod pintas",
    "subtitle": "taip #pencetus dalam mana-mana terminal dan tekan Enter",
    "empty": "Belum ada kod pintas.",
    "form": {
      "triggerPlaceholder": "pencetus",
      "descriptionPlaceholder": "keterangan (pilihan)",
      "commandPlaceholder": "arahan untuk dijalankan"
    },
    "column": {
      "trigger": "Pencetus",
      "description": "Keterangan",
      "command": "Arahan"
    },
    "action": {
      "edit": "Sunting kod pintas"
    },
    "error": {
      "triggerRequired": "Pencetus diperlukan",
      "commandRequired": "Arahan diperlukan",
      "saveFailed": "Gagal menyimpan"
    }
  },
  "sftp": {
    "pane": {
      "local": "Setempat",
      "remote": "Jauh"
    },
    "column": {
      "name": "Nama",
      "size": "Saiz",
      "modified": "Diubah suai",
      "permissions": "Kebenaran"
    },
    "action": {
      "upload": "Muat naik",
      "uploadBtn": "Muat naik pilihan",
      "download": "Muat turun",
      "downloadBtn": "Muat turun pilihan",
      "newFolder": "Folder baharu",
      "newFile": "Fail baharu"
    },
    "status": {
      "transferring": "Memindahkan {name}…"
    },
    "modal": {
      "rename": "Namakan semula",
      "newName": "Nama baharu",
      "newFolder": "Folder baharu",
      "folderName": "Nama folder",
      "newFile": "Fail baharu",
      "fileName": "Nama fail"
    },
    "confirm": {
      "delete": "Padam {name}?"
    },
    "error": {
      "uploadFailed": "Muat naik gagal: {message}",
      "downloadFailed": "Muat turun gagal: {message}",
      "deleteFailed": "Pemadaman gagal: {message}",
      "renameFailed": "Penamaan semula gagal: {message}",
      "failed": "Operasi gagal: {message}"
    },
    "context": {
      "uploadToRemote": "Muat naik ke pelayan",
      "downloadToLocal": "Muat turun ke setempat",
      "openInEditor": "Buka dalam editor",
      "chmod": "Tukar kebenaran",
      "chown": "Tukar pemilik",
      "rename": "Namakan semula",
      "delete": "Padam"
    }
  },
  "chmodModal": {
    "titleChmod": "Tukar kebenaran",
    "titleChown": "Tukar pemilik",
    "warning": "Ini menukar kebenaran item yang dipilih.",
    "warningRecursive": "Ini juga menukar setiap item di dalam folder.",
    "octalMode": "Mod oktal",
    "octalError": "Masukkan tiga atau empat digit oktal",
    "uid": "ID pengguna",
    "gid": "ID kumpulan",
    "applyRecursively": "Guna secara rekursif",
    "allNestedContents": "Semua kandungan bersarang",
    "applyTo": "Guna pada",
    "applyToOptions": {
      "all": "Fail dan folder",
      "filesOnly": "Fail sahaja",
      "dirsOnly": "Folder sahaja"
    },
    "error": {
      "invalidOctal": "Mod oktal tidak sah",
      "invalidUidGid": "ID pengguna atau kumpulan tidak sah"
    },
    "action": {
      "apply": "Guna",
      "applying": "Sedang menggunakan…"
    }
  },
  "forward": {
    "title": "Pemajuan port",
    "empty": "Belum ada pemajuan port.",
    "section": {
      "active": "Aktif",
      "saved": "Disimpan"
    },
    "action": {
      "newForward": "Pemajuan baharu",
      "update": "Kemas kini",
      "save": "Simpan"
    },
    "form": {
      "editTitle": "Sunting pemajuan",
      "newTitle": "Pemajuan baharu",
      "direction": "Arah",
      "localToRemote": "Setempat → Jauh",
      "remoteToLocal": "Jauh → Setempat",
      "label": "Label",
      "labelOptional": "Label (pilihan)",
      "labelPlaceholder": "Terowong pangkalan data",
      "localHost": "Hos setempat",
      "localPort": "Port setempat",
      "remoteHost": "Hos jauh",
      "remotePort": "Port jauh",
      "autoStart": "Mula semasa menyambung"
    },
    "status": {
      "started": "Pemajuan dimulakan",
      "stopped": "Pemajuan dihentikan",
      "deleted": "Pemajuan dipadam",
      "updated": "Pemajuan dikemas kini",
      "saved": "Pemajuan disimpan"
    },
    "error": {
      "loadFailed": "Gagal memuatkan pemajuan",
      "startFailed": "Gagal memulakan pemajuan",
      "stopFailed": "Gagal menghentikan pemajuan",
      "deleteFailed": "Gagal memadam pemajuan",
      "remoteHostRequired": "Hos jauh diperlukan",
      "localPortInvalid": "Port setempat mestilah antara 1 dan 65535",
      "remotePortInvalid": "Port jauh mestilah antara 1 dan 65535"
    }
  },
  "editor": {
    "unsaved": "Perubahan belum disimpan",
    "fileTooLarge": "Fail terlalu besar",
    "fileTooLargeDesc": "Fail ini terlalu besar untuk dibuka dalam editor.",
    "action": {
      "save": "Simpan",
      "saving": "Menyimpan…"
    },
    "error": {
      "saveFailed": "Gagal menyimpan: {message}"
    }
  }
};

export default ms;
