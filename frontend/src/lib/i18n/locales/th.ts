// Thai texts of the interface. Keys it lacks show in English.
const th = {
  "common": {
    "cancel": "ยกเลิก",
    "save": "บันทึก",
    "saving": "กำลังบันทึก…",
    "loading": "กำลังโหลด…",
    "add": "เพิ่ม",
    "refresh": "รีเฟรช",
    "optional": "ไม่บังคับ",
    "selectAll": "เลือกทั้งหมด",
    "deselectAll": "ยกเลิกการเลือกทั้งหมด",
    "browse": "เรียกดู",
    "ok": "ตกลง",
    "stop": "หยุด",
    "start": "เริ่ม",
    "up": "ขึ้นไป",
    "close": "ปิด",
    "edit": "แก้ไข",
    "delete": "ลบ",
    "confirm": "ยืนยัน"
  },
  "welcome": {
    "title": "KelvorSSH",
    "subtitle": "สร้างมาเพื่อนักพัฒนาที่ทำงานรวดเร็ว",
    "action": {
      "browseHosts": "ดูโฮสต์"
    }
  },
  "sidebar": {
    "nav": {
      "home": "หน้าแรก",
      "shortcodes": "โค้ดลัด",
      "settings": "การตั้งค่า",
      "hosts": "โฮสต์"
    },
    "panel": {
      "hostsHeading": "โฮสต์",
      "collapseAll": "ยุบทุกกลุ่ม",
      "expandAll": "ขยายทุกกลุ่ม",
      "importHosts": "นำเข้าโฮสต์จากไฟล์",
      "exportHosts": "ส่งออกโฮสต์เป็นไฟล์",
      "newHost": "โฮสต์ใหม่"
    },
    "import": {
      "success": "{count, plural, other {นำเข้าโฮสต์ # รายการแล้ว}}",
      "failed": "นำเข้าไม่สำเร็จ"
    }
  },
  "statusBar": {
    "connected": "{count, plural, =0 {เชื่อมต่อ 0 รายการ} other {เชื่อมต่อ # รายการ}}"
  },
  "hostForm": {
    "editTitle": "แก้ไขโฮสต์",
    "newTitle": "โฮสต์ใหม่",
    "field": {
      "name": "ชื่อ",
      "hostIp": "โฮสต์ / IP",
      "port": "พอร์ต",
      "username": "ชื่อผู้ใช้",
      "authentication": "การยืนยันตัวตน",
      "password": "รหัสผ่าน",
      "privateKeyFile": "ไฟล์คีย์ส่วนตัว",
      "keyPassphrase": "วลีรหัสผ่านของคีย์",
      "certFile": "ไฟล์ใบรับรอง",
      "group": "กลุ่ม",
      "color": "สี"
    },
    "authType": {
      "password": "รหัสผ่าน",
      "sshKey": "คีย์ SSH",
      "sshAgent": "เอเจนต์ SSH",
      "certificate": "ใบรับรอง"
    },
    "agentHint": "ใช้ SSH agent ที่กำลังทำงาน (SSH_AUTH_SOCK)",
    "test": {
      "success": "เชื่อมต่อสำเร็จ!"
    },
    "action": {
      "testConnection": "ทดสอบการเชื่อมต่อ",
      "testing": "กำลังทดสอบ…"
    }
  },
  "hostList": {
    "search": {
      "placeholder": "ค้นหาโฮสต์…"
    },
    "action": {
      "cancelSelection": "ยกเลิกการเลือก",
      "more": "เพิ่มเติม",
      "selectHosts": "เลือกโฮสต์"
    },
    "empty": {
      "noHosts": "ยังไม่มีโฮสต์ คลิก + เพื่อเพิ่ม",
      "noMatches": "ไม่มีโฮสต์ที่ตรงกัน"
    },
    "bulk": {
      "selected": "{count, plural, other {เลือกแล้ว #}}",
      "confirmDelete": "ยืนยันการลบ",
      "delete": "{count, plural, other {ลบ #}}"
    },
    "menu": {
      "newTerminal": "เทอร์มินัลใหม่",
      "openSFTP": "เปิด SFTP",
      "portForwards": "การส่งต่อพอร์ต",
      "disconnect": "ตัดการเชื่อมต่อ",
      "connect": "เชื่อมต่อ",
      "edit": "แก้ไข",
      "export": "ส่งออก",
      "select": "เลือก",
      "delete": "ลบ",
      "lock": "ล็อก",
      "unlock": "ปลดล็อก"
    }
  },
  "trustModal": {
    "title": "โฮสต์ที่ไม่รู้จัก",
    "subtitle": "ไม่สามารถยืนยันความถูกต้องของ <b>{hostname}</b> ได้",
    "fingerprintLabel": "ลายนิ้วมือของโฮสต์ (SHA-256)",
    "body": "คุณแน่ใจหรือไม่ว่าต้องการเชื่อมต่อต่อ ลายนิ้วมือนี้จะถูกบันทึกลงในรายการโฮสต์ที่รู้จัก",
    "action": {
      "trustAndConnect": "เชื่อถือและเชื่อมต่อ"
    }
  },
  "exportModal": {
    "title": "ส่งออกโฮสต์ SSH",
    "selectionCount": "{total, plural, other {เลือก {selected} จาก {total} โฮสต์}}",
    "empty": "ไม่พบโฮสต์ที่ส่งออกได้",
    "includeSecrets": {
      "label": "รวมรหัสผ่านและวลีรหัสผ่านของคีย์",
      "warning": "คำเตือน: ข้อมูลรับรองจะถูกเก็บเป็นข้อความธรรมดาในไฟล์ส่งออก โปรดเก็บไฟล์ให้ปลอดภัย"
    },
    "action": {
      "export": "ส่งออก"
    }
  },
  "settings": {
    "title": "การตั้งค่า",
    "section": {
      "general": "ทั่วไป",
      "editor": "ตัวแก้ไข",
      "terminal": "เทอร์มินัล",
      "clipboard": "คลิปบอร์ด",
      "sound": "เสียง",
      "startup": "การเริ่มต้น",
      "privacy": "ความเป็นส่วนตัวและความปลอดภัย",
      "integrations": "การเชื่อมโยง"
    },
    "general": {
      "theme": "ธีม",
      "language": "ภาษา",
      "fontSize": "ขนาดตัวอักษร"
    },
    "theme": {
      "dark": "มืด",
      "light": "สว่าง"
    },
    "editor": {
      "colorScheme": "ชุดสี",
      "keyBindings": "ปุ่มลัด",
      "keymap": {
        "default": "ค่าเริ่มต้น"
      }
    },
    "terminal": {
      "fontSize": "ขนาดตัวอักษร"
    },
    "transfers": {
      "connections": "จำนวนการเชื่อมต่อต่อการโอนขนาดใหญ่",
      "connectionsHint": "การเชื่อมต่อมากขึ้นอาจเร็วกว่าบนเครือข่ายที่เร็ว แต่ละการเชื่อมต่อจะเข้าสู่ระบบใหม่"
    },
    "clipboard": {
      "copyOnSelect": "คัดลอกเมื่อเลือก",
      "copyWithFormatting": "คัดลอกพร้อมรูปแบบ",
      "bracketedPaste": "การวางแบบครอบวงเล็บ",
      "bracketedPasteHint": "(ต้องให้เชลล์รองรับ)",
      "bracketedPasteDesc": "ป้องกันการเรียกใช้คำสั่งที่วางโดยไม่ตั้งใจ",
      "warnMultiLine": "เตือนเมื่อวางหลายบรรทัด",
      "warnMultiLineDesc": "แสดงกล่องยืนยันเมื่อวางข้อความหลายบรรทัด",
      "trimOnCopy": "ตัดช่องว่างและการขึ้นบรรทัดใหม่",
      "trimOnCopyDesc": "ลบช่องว่างและการขึ้นบรรทัดใหม่รอบข้อความที่คัดลอก"
    },
    "sound": {
      "termBell": "กระดิ่งเทอร์มินัล",
      "bell": {
        "off": "ปิด",
        "visual": "ภาพ",
        "audible": "เสียง"
      }
    },
    "startup": {
      "autoOpenTerminal": "เปิดเทอร์มินัลอัตโนมัติเมื่อเริ่มแอป",
      "restoreTabsOnStart": "คืนค่าแท็บเทอร์มินัลเมื่อเริ่มแอป"
    },
    "privacy": {
      "secureMode": "โหมดปลอดภัย",
      "secureModeDesc": "เบลอหน้าต่างเมื่อถูกล็อก",
      "inactivityTimeout": "หมดเวลาเมื่อไม่มีการใช้งาน",
      "timeout": {
        "never": "ไม่เลย",
        "30s": "30 วินาที",
        "1m": "1 นาที",
        "2m": "2 นาที",
        "5m": "5 นาที",
        "10m": "10 นาที",
        "30m": "30 นาที"
      },
      "passwordMismatch": "รหัสผ่านไม่ตรงกัน",
      "passwordSaveFailed": "บันทึกรหัสผ่านไม่สำเร็จ",
      "lockOnFocusLoss": "ล็อกเมื่อเสียโฟกัส",
      "lockOnFocusLossDesc": "ล็อกเมื่อแอปไม่ได้เป็นหน้าต่างที่ใช้งานอยู่",
      "setUnlockPassword": "ตั้งรหัสผ่านปลดล็อก",
      "changeUnlockPassword": "เปลี่ยนรหัสผ่านปลดล็อก",
      "newPasswordPlaceholder": "รหัสผ่านใหม่",
      "confirmPasswordPlaceholder": "ยืนยันรหัสผ่าน",
      "passwordSaved": "บันทึกรหัสผ่านแล้ว",
      "savePassword": "บันทึกรหัสผ่าน",
      "clearPassword": "ล้างรหัสผ่าน"
    },
    "integrations": {
      "shareWithKelvorDB": "แชร์กับ KelvorDB",
      "shareWithKelvorDBDesc": "อนุญาตให้ KelvorDB นำเข้าโฮสต์ SSH ของคุณเมื่อสร้างการเชื่อมต่อแบบอุโมงค์"
    }
  },
  "shortcodes": {
    "title": "โค้ดลัด",
    "subtitle": "พิมพ์ #ทริกเกอร์ ในเทอร์มินัลใดก็ได้แล้วกด Enter",
    "empty": "ยังไม่มีโค้ดลัด",
    "form": {
      "triggerPlaceholder": "ทริกเกอร์",
      "descriptionPlaceholder": "คำอธิบาย (ไม่บังคับ)",
      "commandPlaceholder": "คำสั่งที่จะเรียกใช้"
    },
    "column": {
      "trigger": "ทริกเกอร์",
      "description": "คำอธิบาย",
      "command": "คำสั่ง"
    },
    "action": {
      "edit": "แก้ไขโค้ดลัด"
    },
    "error": {
      "triggerRequired": "ต้องระบุทริกเกอร์",
      "commandRequired": "ต้องระบุคำสั่ง",
      "saveFailed": "บันทึกไม่สำเร็จ"
    }
  },
  "sftp": {
    "pane": {
      "local": "เครื่องนี้",
      "remote": "ระยะไกล"
    },
    "column": {
      "name": "ชื่อ",
      "size": "ขนาด",
      "modified": "แก้ไขล่าสุด",
      "permissions": "สิทธิ์"
    },
    "action": {
      "upload": "อัปโหลด",
      "uploadBtn": "อัปโหลดรายการที่เลือก",
      "download": "ดาวน์โหลด",
      "downloadBtn": "ดาวน์โหลดรายการที่เลือก",
      "newFolder": "โฟลเดอร์ใหม่",
      "newFile": "ไฟล์ใหม่"
    },
    "status": {
      "transferring": "กำลังถ่ายโอน {name}…"
    },
    "modal": {
      "rename": "เปลี่ยนชื่อ",
      "newName": "ชื่อใหม่",
      "newFolder": "โฟลเดอร์ใหม่",
      "folderName": "ชื่อโฟลเดอร์",
      "newFile": "ไฟล์ใหม่",
      "fileName": "ชื่อไฟล์"
    },
    "confirm": {
      "delete": "ลบ {name} หรือไม่"
    },
    "error": {
      "uploadFailed": "อัปโหลดไม่สำเร็จ: {message}",
      "downloadFailed": "ดาวน์โหลดไม่สำเร็จ: {message}",
      "deleteFailed": "ลบไม่สำเร็จ: {message}",
      "renameFailed": "เปลี่ยนชื่อไม่สำเร็จ: {message}",
      "failed": "การดำเนินการไม่สำเร็จ: {message}"
    },
    "context": {
      "uploadToRemote": "อัปโหลดไปยังเซิร์ฟเวอร์",
      "downloadToLocal": "ดาวน์โหลดมายังเครื่องนี้",
      "openInEditor": "เปิดในตัวแก้ไข",
      "chmod": "เปลี่ยนสิทธิ์",
      "chown": "เปลี่ยนเจ้าของ",
      "rename": "เปลี่ยนชื่อ",
      "delete": "ลบ"
    }
  },
  "chmodModal": {
    "titleChmod": "เปลี่ยนสิทธิ์",
    "titleChown": "เปลี่ยนเจ้าของ",
    "warning": "การดำเนินการนี้จะเปลี่ยนสิทธิ์ของรายการที่เลือก",
    "warningRecursive": "การดำเนินการนี้จะเปลี่ยนทุกรายการในโฟลเดอร์ด้วย",
    "octalMode": "โหมดฐานแปด",
    "octalError": "ป้อนเลขฐานแปดสามหรือสี่หลัก",
    "uid": "ID ผู้ใช้",
    "gid": "ID กลุ่ม",
    "applyRecursively": "ใช้แบบเรียกซ้ำ",
    "allNestedContents": "เนื้อหาภายในทั้งหมด",
    "applyTo": "ใช้กับ",
    "applyToOptions": {
      "all": "ไฟล์และโฟลเดอร์",
      "filesOnly": "เฉพาะไฟล์",
      "dirsOnly": "เฉพาะโฟลเดอร์"
    },
    "error": {
      "invalidOctal": "โหมดฐานแปดไม่ถูกต้อง",
      "invalidUidGid": "ID ผู้ใช้หรือกลุ่มไม่ถูกต้อง"
    },
    "action": {
      "apply": "ใช้",
      "applying": "กำลังใช้…"
    }
  },
  "forward": {
    "title": "การส่งต่อพอร์ต",
    "empty": "ยังไม่มีการส่งต่อพอร์ต",
    "section": {
      "active": "ทำงานอยู่",
      "saved": "บันทึกไว้"
    },
    "action": {
      "newForward": "การส่งต่อใหม่",
      "update": "อัปเดต",
      "save": "บันทึก"
    },
    "form": {
      "editTitle": "แก้ไขการส่งต่อ",
      "newTitle": "การส่งต่อใหม่",
      "direction": "ทิศทาง",
      "localToRemote": "เครื่องนี้ → ระยะไกล",
      "remoteToLocal": "ระยะไกล → เครื่องนี้",
      "label": "ป้ายชื่อ",
      "labelOptional": "ป้ายชื่อ (ไม่บังคับ)",
      "labelPlaceholder": "อุโมงค์ฐานข้อมูล",
      "localHost": "โฮสต์ในเครื่อง",
      "localPort": "พอร์ตในเครื่อง",
      "remoteHost": "โฮสต์ระยะไกล",
      "remotePort": "พอร์ตระยะไกล",
      "autoStart": "เริ่มเมื่อเชื่อมต่อ"
    },
    "status": {
      "started": "เริ่มการส่งต่อแล้ว",
      "stopped": "หยุดการส่งต่อแล้ว",
      "deleted": "ลบการส่งต่อแล้ว",
      "updated": "อัปเดตการส่งต่อแล้ว",
      "saved": "บันทึกการส่งต่อแล้ว"
    },
    "error": {
      "loadFailed": "โหลดการส่งต่อไม่สำเร็จ",
      "startFailed": "เริ่มการส่งต่อไม่สำเร็จ",
      "stopFailed": "หยุดการส่งต่อไม่สำเร็จ",
      "deleteFailed": "ลบการส่งต่อไม่สำเร็จ",
      "remoteHostRequired": "ต้องระบุโฮสต์ระยะไกล",
      "localPortInvalid": "พอร์ตในเครื่องต้องอยู่ระหว่าง 1 ถึง 65535",
      "remotePortInvalid": "พอร์ตระยะไกลต้องอยู่ระหว่าง 1 ถึง 65535"
    }
  },
  "editor": {
    "unsaved": "มีการเปลี่ยนแปลงที่ยังไม่ได้บันทึก",
    "fileTooLarge": "ไฟล์ใหญ่เกินไป",
    "fileTooLargeDesc": "ไฟล์นี้ใหญ่เกินกว่าจะเปิดในตัวแก้ไขได้",
    "action": {
      "save": "บันทึก",
      "saving": "กำลังบันทึก…"
    },
    "error": {
      "saveFailed": "บันทึกไม่สำเร็จ: {message}"
    }
  }
};

export default th;
