// Vietnamese texts of the interface. Keys it lacks show in English.
const vi = {
  "common": {
    "cancel": "Hủy",
    "save": "Lưu",
    "saving": "Đang lưu…",
    "loading": "Đang tải…",
    "add": "Thêm",
    "refresh": "Làm mới",
    "optional": "không bắt buộc",
    "selectAll": "Chọn tất cả",
    "deselectAll": "Bỏ chọn tất cả",
    "browse": "Duyệt",
    "ok": "OK",
    "stop": "Dừng",
    "start": "Bắt đầu",
    "up": "Lên trên",
    "close": "Đóng",
    "edit": "Sửa",
    "delete": "Xóa",
    "confirm": "Xác nhận"
  },
  "welcome": {
    "title": "KelvorSSH",
    "subtitle": "dành cho lập trình viên làm việc nhanh",
    "action": {
      "browseHosts": "Xem máy chủ"
    }
  },
  "sidebar": {
    "nav": {
      "home": "Trang chủ",
      "shortcodes": "Mã tắt",
      "settings": "Cài đặt",
      "hosts": "Máy chủ"
    },
    "panel": {
      "hostsHeading": "Máy chủ",
      "collapseAll": "Thu gọn tất cả nhóm",
      "expandAll": "Mở rộng tất cả nhóm",
      "importHosts": "Nhập máy chủ từ tệp",
      "exportHosts": "Xuất máy chủ ra tệp",
      "newHost": "Máy chủ mới"
    },
    "import": {
      "success": "{count, plural, other {Đã nhập # máy chủ}}",
      "failed": "Nhập thất bại"
    }
  },
  "statusBar": {
    "connected": "{count, plural, =0 {0 đã kết nối} other {# đã kết nối}}"
  },
  "hostForm": {
    "editTitle": "Sửa máy chủ",
    "newTitle": "Máy chủ mới",
    "field": {
      "name": "Tên",
      "hostIp": "Máy chủ / IP",
      "port": "Cổng",
      "username": "Tên người dùng",
      "authentication": "Xác thực",
      "password": "Mật khẩu",
      "privateKeyFile": "Tệp khóa riêng",
      "keyPassphrase": "Cụm mật khẩu của khóa",
      "certFile": "Tệp chứng chỉ",
      "group": "Nhóm",
      "color": "Màu"
    },
    "authType": {
      "password": "Mật khẩu",
      "sshKey": "Khóa SSH",
      "sshAgent": "Tác nhân SSH",
      "certificate": "Chứng chỉ"
    },
    "agentHint": "Dùng SSH agent đang chạy (SSH_AUTH_SOCK).",
    "test": {
      "success": "Kết nối thành công!"
    },
    "action": {
      "testConnection": "Kiểm tra kết nối",
      "testing": "Đang kiểm tra…"
    }
  },
  "hostList": {
    "search": {
      "placeholder": "Tìm máy chủ…"
    },
    "action": {
      "cancelSelection": "Hủy chọn",
      "more": "Thêm",
      "selectHosts": "Chọn máy chủ"
    },
    "empty": {
      "noHosts": "Chưa có máy chủ nào. Nhấn + để thêm.",
      "noMatches": "Không có máy chủ phù hợp."
    },
    "bulk": {
      "selected": "{count, plural, other {Đã chọn #}}",
      "confirmDelete": "Xác nhận xóa",
      "delete": "{count, plural, other {Xóa #}}"
    },
    "menu": {
      "newTerminal": "Terminal mới",
      "openSFTP": "Mở SFTP",
      "portForwards": "Chuyển tiếp cổng",
      "disconnect": "Ngắt kết nối",
      "connect": "Kết nối",
      "edit": "Sửa",
      "export": "Xuất",
      "select": "Chọn",
      "delete": "Xóa",
      "lock": "Khóa",
      "unlock": "Mở khóa"
    }
  },
  "trustModal": {
    "title": "Máy chủ không xác định",
    "subtitle": "Không thể xác minh tính xác thực của <b>{hostname}</b>.",
    "fingerprintLabel": "Dấu vân tay máy chủ (SHA-256)",
    "body": "Bạn có chắc muốn tiếp tục kết nối? Dấu vân tay này sẽ được lưu vào danh sách máy chủ đã biết.",
    "action": {
      "trustAndConnect": "Tin cậy và kết nối"
    }
  },
  "exportModal": {
    "title": "Xuất máy chủ SSH",
    "selectionCount": "{total, plural, other {Đã chọn {selected} trên {total} máy chủ}}",
    "empty": "Không tìm thấy máy chủ nào có thể xuất.",
    "includeSecrets": {
      "label": "Bao gồm mật khẩu và cụm mật khẩu khóa",
      "warning": "Cảnh báo: thông tin đăng nhập sẽ được lưu dạng văn bản thuần trong tệp xuất. Hãy giữ tệp an toàn."
    },
    "action": {
      "export": "Xuất"
    }
  },
  "settings": {
    "title": "Cài đặt",
    "section": {
      "general": "Chung",
      "editor": "Trình soạn thảo",
      "terminal": "Terminal",
      "clipboard": "Bộ nhớ tạm",
      "sound": "Âm thanh",
      "startup": "Khởi động",
      "privacy": "Quyền riêng tư và bảo mật",
      "integrations": "Tích hợp"
    },
    "general": {
      "theme": "Giao diện",
      "language": "Ngôn ngữ",
      "fontSize": "Cỡ chữ"
    },
    "theme": {
      "dark": "Tối",
      "light": "Sáng"
    },
    "editor": {
      "colorScheme": "Bảng màu",
      "keyBindings": "Phím tắt",
      "keymap": {
        "default": "Mặc định"
      }
    },
    "terminal": {
      "fontSize": "Cỡ chữ"
    },
    "transfers": {
      "connections": "Số kết nối cho mỗi lần truyền lớn",
      "connectionsHint": "Nhiều kết nối có thể nhanh hơn trên mạng nhanh; mỗi kết nối sẽ đăng nhập lại."
    },
    "clipboard": {
      "copyOnSelect": "Sao chép khi chọn",
      "copyWithFormatting": "Sao chép kèm định dạng",
      "bracketedPaste": "Dán trong ngoặc (bracketed paste)",
      "bracketedPasteHint": "(cần shell hỗ trợ)",
      "bracketedPasteDesc": "Ngăn vô tình chạy các lệnh được dán",
      "warnMultiLine": "Cảnh báo khi dán nhiều dòng",
      "warnMultiLineDesc": "Hiển thị hộp xác nhận khi dán nhiều dòng",
      "trimOnCopy": "Cắt khoảng trắng và xuống dòng",
      "trimOnCopyDesc": "Xóa khoảng trắng và xuống dòng quanh văn bản đã sao chép"
    },
    "sound": {
      "termBell": "Chuông terminal",
      "bell": {
        "off": "Tắt",
        "visual": "Hình ảnh",
        "audible": "Âm thanh"
      }
    },
    "startup": {
      "autoOpenTerminal": "Tự mở terminal khi khởi động ứng dụng",
      "restoreTabsOnStart": "Khôi phục các tab terminal khi khởi động"
    },
    "privacy": {
      "secureMode": "Chế độ bảo mật",
      "secureModeDesc": "Làm mờ cửa sổ khi bị khóa",
      "inactivityTimeout": "Thời gian chờ khi không hoạt động",
      "timeout": {
        "never": "Không bao giờ",
        "30s": "30 giây",
        "1m": "1 phút",
        "2m": "2 phút",
        "5m": "5 phút",
        "10m": "10 phút",
        "30m": "30 phút"
      },
      "passwordMismatch": "Mật khẩu không khớp",
      "passwordSaveFailed": "Không lưu được mật khẩu",
      "lockOnFocusLoss": "Khóa khi mất tiêu điểm",
      "lockOnFocusLossDesc": "Khóa khi ứng dụng không còn là cửa sổ đang hoạt động",
      "setUnlockPassword": "Đặt mật khẩu mở khóa",
      "changeUnlockPassword": "Đổi mật khẩu mở khóa",
      "newPasswordPlaceholder": "Mật khẩu mới",
      "confirmPasswordPlaceholder": "Xác nhận mật khẩu",
      "passwordSaved": "Đã lưu mật khẩu",
      "savePassword": "Lưu mật khẩu",
      "clearPassword": "Xóa mật khẩu"
    },
    "integrations": {
      "shareWithKelvorDB": "Chia sẻ với KelvorDB",
      "shareWithKelvorDBDesc": "Cho phép KelvorDB nhập máy chủ SSH của bạn khi tạo kết nối qua đường hầm"
    }
  },
  "shortcodes": {
    "title": "Mã tắt",
    "subtitle": "gõ #mã trong bất kỳ terminal nào rồi nhấn Enter",
    "empty": "Chưa có mã tắt nào.",
    "form": {
      "triggerPlaceholder": "mã kích hoạt",
      "descriptionPlaceholder": "mô tả (không bắt buộc)",
      "commandPlaceholder": "lệnh cần chạy"
    },
    "column": {
      "trigger": "Mã kích hoạt",
      "description": "Mô tả",
      "command": "Lệnh"
    },
    "action": {
      "edit": "Sửa mã tắt"
    },
    "error": {
      "triggerRequired": "Cần có mã kích hoạt",
      "commandRequired": "Cần có lệnh",
      "saveFailed": "Lưu thất bại"
    }
  },
  "sftp": {
    "pane": {
      "local": "Cục bộ",
      "remote": "Từ xa"
    },
    "column": {
      "name": "Tên",
      "size": "Kích thước",
      "modified": "Ngày sửa",
      "permissions": "Quyền"
    },
    "action": {
      "upload": "Tải lên",
      "uploadBtn": "Tải lên mục đã chọn",
      "download": "Tải xuống",
      "downloadBtn": "Tải xuống mục đã chọn",
      "newFolder": "Thư mục mới",
      "newFile": "Tệp mới"
    },
    "status": {
      "transferring": "Đang chuyển {name}…"
    },
    "modal": {
      "rename": "Đổi tên",
      "newName": "Tên mới",
      "newFolder": "Thư mục mới",
      "folderName": "Tên thư mục",
      "newFile": "Tệp mới",
      "fileName": "Tên tệp"
    },
    "confirm": {
      "delete": "Xóa {name}?"
    },
    "error": {
      "uploadFailed": "Tải lên thất bại: {message}",
      "downloadFailed": "Tải xuống thất bại: {message}",
      "deleteFailed": "Xóa thất bại: {message}",
      "renameFailed": "Đổi tên thất bại: {message}",
      "failed": "Thao tác thất bại: {message}"
    },
    "context": {
      "uploadToRemote": "Tải lên máy chủ",
      "downloadToLocal": "Tải về máy",
      "openInEditor": "Mở trong trình soạn thảo",
      "chmod": "Đổi quyền",
      "chown": "Đổi chủ sở hữu",
      "rename": "Đổi tên",
      "delete": "Xóa"
    }
  },
  "chmodModal": {
    "titleChmod": "Đổi quyền",
    "titleChown": "Đổi chủ sở hữu",
    "warning": "Thao tác này thay đổi quyền của mục đã chọn.",
    "warningRecursive": "Thao tác này cũng thay đổi mọi mục trong thư mục.",
    "octalMode": "Chế độ bát phân",
    "octalError": "Nhập ba hoặc bốn chữ số bát phân",
    "uid": "ID người dùng",
    "gid": "ID nhóm",
    "applyRecursively": "Áp dụng đệ quy",
    "allNestedContents": "Toàn bộ nội dung bên trong",
    "applyTo": "Áp dụng cho",
    "applyToOptions": {
      "all": "Tệp và thư mục",
      "filesOnly": "Chỉ tệp",
      "dirsOnly": "Chỉ thư mục"
    },
    "error": {
      "invalidOctal": "Chế độ bát phân không hợp lệ",
      "invalidUidGid": "ID người dùng hoặc nhóm không hợp lệ"
    },
    "action": {
      "apply": "Áp dụng",
      "applying": "Đang áp dụng…"
    }
  },
  "forward": {
    "title": "Chuyển tiếp cổng",
    "empty": "Chưa có chuyển tiếp cổng nào.",
    "section": {
      "active": "Đang chạy",
      "saved": "Đã lưu"
    },
    "action": {
      "newForward": "Chuyển tiếp mới",
      "update": "Cập nhật",
      "save": "Lưu"
    },
    "form": {
      "editTitle": "Sửa chuyển tiếp",
      "newTitle": "Chuyển tiếp mới",
      "direction": "Hướng",
      "localToRemote": "Cục bộ → Từ xa",
      "remoteToLocal": "Từ xa → Cục bộ",
      "label": "Nhãn",
      "labelOptional": "Nhãn (không bắt buộc)",
      "labelPlaceholder": "Đường hầm cơ sở dữ liệu",
      "localHost": "Máy cục bộ",
      "localPort": "Cổng cục bộ",
      "remoteHost": "Máy từ xa",
      "remotePort": "Cổng từ xa",
      "autoStart": "Bắt đầu khi kết nối"
    },
    "status": {
      "started": "Đã bắt đầu chuyển tiếp",
      "stopped": "Đã dừng chuyển tiếp",
      "deleted": "Đã xóa chuyển tiếp",
      "updated": "Đã cập nhật chuyển tiếp",
      "saved": "Đã lưu chuyển tiếp"
    },
    "error": {
      "loadFailed": "Không tải được các chuyển tiếp",
      "startFailed": "Không bắt đầu được chuyển tiếp",
      "stopFailed": "Không dừng được chuyển tiếp",
      "deleteFailed": "Không xóa được chuyển tiếp",
      "remoteHostRequired": "Cần có máy từ xa",
      "localPortInvalid": "Cổng cục bộ phải từ 1 đến 65535",
      "remotePortInvalid": "Cổng từ xa phải từ 1 đến 65535"
    }
  },
  "editor": {
    "unsaved": "Thay đổi chưa lưu",
    "fileTooLarge": "Tệp quá lớn",
    "fileTooLargeDesc": "Tệp này quá lớn để mở trong trình soạn thảo.",
    "action": {
      "save": "Lưu",
      "saving": "Đang lưu…"
    },
    "error": {
      "saveFailed": "Lưu thất bại: {message}"
    }
  }
};

export default vi;
