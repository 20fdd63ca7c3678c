// Indonesian texts of the interface. Keys it lacks show in English.
const id = {
  "common": {
    "cancel": "Batal",
    "save": "Simpan",
    "saving": "Menyimpan…",
    "loading": "Memuat…",
    "add": "Tambah",
    "refresh": "Muat ulang",
    "optional": "opsional",
    "selectAll": "Pilih semua",
    "deselectAll": "Batalkan semua pilihan",
    "browse": "Telusuri",
    "ok": "OK",
    "stop": "Hentikan",
    "start": "Mulai",
    "up": "Naik",
    "close": "Tutup",
    "edit": "Ubah",
    "delete": "Hapus",
    "confirm": "Konfirmasi"
  },
  "welcome": {
    "title": "KelvorSSH",
    "subtitle": "dibuat untuk developer yang bergerak cepat",
    "action": {
      "browseHosts": "Lihat host"
    }
  },
  "sidebar": {
    "nav": {
      "home": "Beranda",
      "shortcodes": "Kode pintas",
      "settings": "Pengaturan",
      "hosts": "Host"
    },
    "panel": {
      "hostsHeading": "Host",
      "collapseAll": "Ciutkan semua grup",
      "expandAll": "Bentangkan semua grup",
      "importHosts": "Impor host dari berkas",
      "exportHosts": "Ekspor host ke berkas",
      "newHost": "Host baru"
    },
    "import": {
      "success": "{count, plural, other {# host diimpor}}",
      "failed": "Impor gagal"
    }
  },
  "statusBar": {
    "connected": "{count, plural, =0 {0 terhubung} other {# terhubung}}"
  },
  "hostForm": {
    "editTitle": "Ubah host",
    "newTitle": "Host baru",
    "field": {
      "name": "Nama",
      "hostIp": "Host / IP",
      "port": "Port",
      "username": "Nama pengguna",
      "authentication": "Autentikasi",
      "password": "Kata sandi",
      "privateKeyFile": "Berkas kunci privat",
      "keyPassphrase": "Frasa sandi kunci",
      "certFile": "Berkas sertifikat",
      "group": "Grup",
      "color": "Warna"
    },
    "authType": {
      "password": "Kata sandi",
      "sshKey": "Kunci SSH",
      "sshAgent": "Agen SSH",
      "certificate": "Sertifikat"
    },
    "agentHint": "Menggunakan agen SSH yang sedang berjalan (SSH_AUTH_SOCK).",
    "test": {
      "success": "Koneksi berhasil!"
    },
    "action": {
      "testConnection": "Uji koneksi",
      "testing": "Menguji…"
    }
  },
  "hostList": {
    "search": {
      "placeholder": "Cari host…"
    },
    "action": {
      "cancelSelection": "Batalkan pilihan",
      "more": "Lainnya",
      "selectHosts": "Pilih host"
    },
    "empty": {
      "noHosts": "Belum ada host. Klik + untuk menambahkan.",
      "noMatches": "Tidak ada host yang cocok."
    },
    "bulk": {
      "selected": "{count, plural, other {# dipilih}}",
      "confirmDelete": "Konfirmasi hapus",
      "delete": "{count, plural, other {Hapus #}}"
    },
    "menu": {
      "newTerminal": "Terminal baru",
      "openSFTP": "Buka SFTP",
      "portForwards": "Penerusan port",
      "disconnect": "Putuskan",
      "connect": "Hubungkan",
      "edit": "Ubah",
      "export": "Ekspor",
      "select": "Pilih",
      "delete": "Hapus",
      "lock": "Kunci",
      "unlock": "Buka kunci"
    }
  },
  "trustModal": {
    "title": "Host tidak dikenal",
    "subtitle": "Keaslian <b>{hostname}</b> tidak dapat dipastikan.",
    "fingerprintLabel": "Sidik jari host (SHA-256)",
    "body": "Yakin ingin melanjutkan koneksi? Sidik jari ini akan disimpan ke daftar host yang dikenal.",
    "action": {
      "trustAndConnect": "Percayai & hubungkan"
    }
  },
  "exportModal": {
    "title": "Ekspor host SSH",
    "selectionCount": "{total, plural, other {{selected} dari {total} host dipilih}}",
    "empty": "Tidak ada host yang dapat diekspor.",
    "includeSecrets": {
      "label": "Sertakan kata sandi & frasa sandi kunci",
      "warning": "Peringatan: kredensial akan disimpan sebagai teks biasa di berkas ekspor. Simpan berkas dengan aman."
    },
    "action": {
      "export": "Ekspor"
    }
  },
  "settings": {
    "title": "Pengaturan",
    "section": {
      "general": "Umum",
      "editor": "Editor",
      "terminal": "Terminal",
      "clipboard": "Papan klip",
      "sound": "Suara",
      "startup": "Saat mulai",
      "privacy": "Privasi & keamanan",
      "integrations": "Integrasi"
    },
    "general": {
      "theme": "Tema",
      "language": "Bahasa",
      "fontSize": "Ukuran huruf"
    },
    "theme": {
      "dark": "Gelap",
      "light": "Terang"
    },
    "editor": {
      "colorScheme": "Skema warna",
      "keyBindings": "Pintasan tombol",
      "keymap": {
        "default": "Bawaan"
      }
    },
    "terminal": {
      "fontSize": "Ukuran huruf"
    },
    "transfers": {
      "connections": "Koneksi per transfer besar",
      "connectionsHint": "Lebih banyak koneksi bisa lebih cepat di jaringan cepat; masing-masing masuk lagi."
    },
    "clipboard": {
      "copyOnSelect": "Salin saat memilih",
      "copyWithFormatting": "Salin dengan format",
      "bracketedPaste": "Tempel berpembatas",
      "bracketedPasteHint": "(memerlukan dukungan shell)",
      "bracketedPasteDesc": "Mencegah perintah yang ditempel tereksekusi tanpa sengaja",
      "warnMultiLine": "Peringatkan saat menempel banyak baris",
      "warnMultiLineDesc": "Tampilkan konfirmasi saat menempel beberapa baris",
      "trimOnCopy": "Pangkas spasi dan baris baru",
      "trimOnCopyDesc": "Hapus spasi dan baris baru di sekitar teks yang disalin"
    },
    "sound": {
      "termBell": "Bel terminal",
      "bell": {
        "off": "Mati",
        "visual": "Visual",
        "audible": "Berbunyi"
      }
    },
    "startup": {
      "autoOpenTerminal": "Buka terminal otomatis saat aplikasi dimulai",
      "restoreTabsOnStart": "Pulihkan tab terminal saat aplikasi dimulai"
    },
    "privacy": {
      "secureMode": "Mode aman",
      "secureModeDesc": "Buramkan jendela saat terkunci",
      "inactivityTimeout": "Batas waktu tidak aktif",
      "timeout": {
        "never": "Tidak pernah",
        "30s": "30 detik",
        "1m": "1 menit",
        "2m": "2 menit",
        "5m": "5 menit",
        "10m": "10 menit",
        "30m": "30 menit"
      },
      "passwordMismatch": "Kata sandi tidak cocok",
      "passwordSaveFailed": "Gagal menyimpan kata sandi",
      "lockOnFocusLoss": "Kunci saat kehilangan fokus",
      "lockOnFocusLossDesc": "Kunci saat aplikasi tidak lagi menjadi jendela aktif",
      "setUnlockPassword": "Atur kata sandi buka kunci",
      "changeUnlockPassword": "Ubah kata sandi buka kunci",
      "newPasswordPlaceholder": "Kata sandi baru",
      "confirmPasswordPlaceholder": "Konfirmasi kata sandi",
      "passwordSaved": "Kata sandi disimpan",
      "savePassword": "Simpan kata sandi",
      "clearPassword": "Hapus kata sandi"
    },
    "integrations": {
      "shareWithKelvorDB": "Bagikan dengan KelvorDB",
      "shareWithKelvorDBDesc": "Izinkan KelvorDB mengimpor host SSH Anda saat membuat koneksi terowongan"
    }
  },
  "shortcodes": {
    "title": "Kode pintas",
    "subtitle": "ketik #pemicu di terminal mana pun lalu tekan Enter",
    "empty": "Belum ada kode pintas.",
    "form": {
      "triggerPlaceholder": "pemicu",
      "descriptionPlaceholder": "deskripsi (opsional)",
      "commandPlaceholder": "perintah yang dijalankan"
    },
    "column": {
      "trigger": "Pemicu",
      "description": "Deskripsi",
      "command": "Perintah"
    },
    "action": {
      "edit": "Ubah kode pintas"
    },
    "error": {
      "triggerRequired": "Pemicu wajib diisi",
      "commandRequired": "Perintah wajib diisi",
      "saveFailed": "Gagal menyimpan"
    }
  },
  "sftp": {
    "pane": {
      "local": "Lokal",
      "remote": "Jarak jauh"
    },
    "column": {
      "name": "Nama",
      "size": "Ukuran",
      "modified": "Diubah",
      "permissions": "Izin"
    },
    "action": {
      "upload": "Unggah",
      "uploadBtn": "Unggah yang dipilih",
      "download": "Unduh",
      "downloadBtn": "Unduh yang dipilih",
      "newFolder": "Folder baru",
      "newFile": "Berkas baru"
    },
    "status": {
      "transferring": "Mentransfer {name}…"
    },
    "modal": {
      "rename": "Ganti nama",
      "newName": "Nama baru",
      "newFolder": "Folder baru",
      "folderName": "Nama folder",
      "newFile": "Berkas baru",
      "fileName": "Nama berkas"
    },
    "confirm": {
      "delete": "Hapus {name}?"
    },
    "error": {
      "uploadFailed": "Unggah gagal: {message}",
      "downloadFailed": "Unduh gagal: {message}",
      "deleteFailed": "Hapus gagal: {message}",
      "renameFailed": "Ganti nama gagal: {message}",
      "failed": "Operasi gagal: {message}"
    },
    "context": {
      "uploadToRemote": "Unggah ke server",
      "downloadToLocal": "Unduh ke lokal",
      "openInEditor": "Buka di editor",
      "chmod": "Ubah izin",
      "chown": "Ubah pemilik",
      "rename": "Ganti nama",
      "delete": "Hapus"
    }
  },
  "chmodModal": {
    "titleChmod": "Ubah izin",
    "titleChown": "Ubah pemilik",
    "warning": "Ini mengubah izin item yang dipilih.",
    "warningRecursive": "Ini juga mengubah setiap item di dalam folder.",
    "octalMode": "Mode oktal",
    "octalError": "Masukkan tiga atau empat digit oktal",
    "uid": "ID pengguna",
    "gid": "ID grup",
    "applyRecursively": "Terapkan secara rekursif",
    "allNestedContents": "Semua isi di dalamnya",
    "applyTo": "Terapkan ke",
    "applyToOptions": {
      "all": "Berkas dan folder",
      "filesOnly": "Hanya berkas",
      "dirsOnly": "Hanya folder"
    },
    "error": {
      "invalidOctal": "Mode oktal tidak valid",
      "invalidUidGid": "ID pengguna atau grup tidak valid"
    },
    "action": {
      "apply": "Terapkan",
      "applying": "Menerapkan…"
    }
  },
  "forward": {
    "title": "Penerusan port",
    "empty": "Belum ada penerusan port.",
    "section": {
      "active": "Aktif",
      "saved": "Tersimpan"
    },
    "action": {
      "newForward": "Penerusan baru",
      "update": "Perbarui",
      "save": "Simpan"
    },
    "form": {
      "editTitle": "Ubah penerusan",
      "newTitle": "Penerusan baru",
      "direction": "Arah",
      "localToRemote": "Lokal → Jarak jauh",
      "remoteToLocal": "Jarak jauh → Lokal",
      "label": "Label",
      "labelOptional": "Label (opsional)",
      "labelPlaceholder": "Terowongan basis data",
      "localHost": "Host lokal",
      "localPort": "Port lokal",
      "remoteHost": "Host jarak jauh",
      "remotePort": "Port jarak jauh",
      "autoStart": "Mulai saat terhubung"
    },
    "status": {
      "started": "Penerusan dimulai",
      "stopped": "Penerusan dihentikan",
      "deleted": "Penerusan dihapus",
      "updated": "Penerusan diperbarui",
      "saved": "Penerusan disimpan"
    },
    "error": {
      "loadFailed": "Gagal memuat penerusan",
      "startFailed": "Gagal memulai penerusan",
      "stopFailed": "Gagal menghentikan penerusan",
      "deleteFailed": "Gagal menghapus penerusan",
      "remoteHostRequired": "Host jarak jauh wajib diisi",
      "localPortInvalid": "Port lokal harus antara 1 dan 65535",
      "remotePortInvalid": "Port jarak jauh harus antara 1 dan 65535"
    }
  },
  "editor": {
    "unsaved": "Perubahan belum disimpan",
    "fileTooLarge": "Berkas terlalu besar",
    "fileTooLargeDesc": "Berkas ini terlalu besar untuk dibuka di editor.",
    "action": {
      "save": "Simpan",
      "saving": "Menyimpan…"
    },
    "error": {
      "saveFailed": "Gagal menyimpan: {message}"
    }
  }
};

export default id;
