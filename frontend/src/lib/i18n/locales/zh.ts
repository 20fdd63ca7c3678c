// Simplified Chinese texts of the interface. Keys it lacks show in English.
const zh = {
  "common": {
    "cancel": "取消",
    "save": "保存",
    "saving": "正在保存…",
    "loading": "正在加载…",
    "add": "添加",
    "refresh": "刷新",
    "optional": "可选",
    "selectAll": "全选",
    "deselectAll": "取消全选",
    "browse": "浏览",
    "ok": "确定",
    "stop": "停止",
    "start": "启动",
    "up": "上一级",
    "close": "关闭",
    "edit": "编辑",
    "delete": "删除",
    "confirm": "确认"
  },
  "welcome": {
    "title": "KelvorSSH",
    "subtitle": "为行动迅速的开发者打造",
    "action": {
      "browseHosts": "浏览主机"
    }
  },
  "sidebar": {
    "nav": {
      "home": "首页",
      "shortcodes": "快捷码",
      "settings": "设置",
      "hosts": "主机"
    },
    "panel": {
      "hostsHeading": "主机",
      "collapseAll": "折叠所有分组",
      "expandAll": "展开所有分组",
      "importHosts": "从文件导入主机",
      "exportHosts": "将主机导出到文件",
      "newHost": "新建主机"
    },
    "import": {
      "success": "{count, plural, other {已导入 # 台主机}}",
      "failed": "导入失败"
    }
  },
  "statusBar": {
    "connected": "{count, plural, =0 {0 个已连接} other {# 个已连接}}"
  },
  "hostForm": {
    "editTitle": "编辑主机",
    "newTitle": "新建主机",
    "field": {
      "name": "名称",
      "hostIp": "主机 / IP",
      "port": "端口",
      "username": "用户名",
      "authentication": "认证方式",
      "password": "密码",
      "privateKeyFile": "私钥文件",
      "keyPassphrase": "私钥口令",
      "certFile": "证书文件",
      "group": "分组",
      "color": "颜色"
    },
    "authType": {
      "password": "密码",
      "sshKey": "SSH 密钥",
      "sshAgent": "SSH 代理",
      "certificate": "证书"
    },
    "agentHint": "使用正在运行的 SSH 代理（SSH_AUTH_SOCK）。",
    "test": {
      "success": "连接成功！"
    },
    "action": {
      "testConnection": "测试连接",
      "testing": "正在测试…"
    }
  },
  "hostList": {
    "search": {
      "placeholder": "搜索主机…"
    },
    "action": {
      "cancelSelection": "取消选择",
      "more": "更多",
      "selectHosts": "选择主机"
    },
    "empty": {
      "noHosts": "还没有主机。点击 + 添加一个。",
      "noMatches": "没有匹配的主机。"
    },
    "bulk": {
      "selected": "{count, plural, other {已选择 # 个}}",
      "confirmDelete": "确认删除",
      "delete": "{count, plural, other {删除 # 个}}"
    },
    "menu": {
      "newTerminal": "新建终端",
      "openSFTP": "打开 SFTP",
      "portForwards": "端口转发",
      "disconnect": "断开连接",
      "connect": "连接",
      "edit": "编辑",
      "export": "导出",
      "select": "选择",
      "delete": "删除",
      "lock": "锁定",
      "unlock": "解锁"
    }
  },
  "trustModal": {
    "title": "未知主机",
    "subtitle": "无法确认 <b>{hostname}</b> 的真实性。",
    "fingerprintLabel": "主机指纹（SHA-256）",
    "body": "确定要继续连接吗？此指纹将保存到已知主机列表中。",
    "action": {
      "trustAndConnect": "信任并连接"
    }
  },
  "exportModal": {
    "title": "导出 SSH 主机",
    "selectionCount": "{total, plural, other {已选择 {selected} / {total} 台主机}}",
    "empty": "没有可导出的主机。",
    "includeSecrets": {
      "label": "包含密码和私钥口令",
      "warning": "警告：凭据将以明文形式保存在导出文件中。请妥善保管该文件。"
    },
    "action": {
      "export": "导出"
    }
  },
  "settings": {
    "title": "设置",
    "section": {
      "general": "常规",
      "editor": "编辑器",
      "terminal": "终端",
      "clipboard": "剪贴板",
      "sound": "声音",
      "startup": "启动",
      "privacy": "隐私与安全",
      "integrations": "集成"
    },
    "general": {
      "theme": "主题",
      "language": "语言",
      "fontSize": "字号"
    },
    "theme": {
      "dark": "深色",
      "light": "浅色"
    },
    "editor": {
      "colorScheme": "配色方案",
      "keyBindings": "按键绑定",
      "keymap": {
        "default": "默认"
      }
    },
    "terminal": {
      "fontSize": "字号"
    },
    "transfers": {
      "connections": "每个大文件传输的连接数",
      "connectionsHint": "在高速网络上，更多连接可能更快；每个连接都会重新登录。"
    },
    "clipboard": {
      "copyOnSelect": "选中即复制",
      "copyWithFormatting": "复制时保留格式",
      "bracketedPaste": "括号粘贴模式",
      "bracketedPasteHint": "（需要 Shell 支持）",
      "bracketedPasteDesc": "防止意外执行粘贴的命令",
      "warnMultiLine": "粘贴多行时发出警告",
      "warnMultiLineDesc": "粘贴多行内容时显示确认框",
      "trimOnCopy": "去除空白和换行",
      "trimOnCopyDesc": "去除复制文本首尾的空白和换行"
    },
    "sound": {
      "termBell": "终端响铃",
      "bell": {
        "off": "关闭",
        "visual": "视觉",
        "audible": "声音"
      }
    },
    "startup": {
      "autoOpenTerminal": "启动应用时自动打开终端",
      "restoreTabsOnStart": "启动时恢复终端标签页"
    },
    "privacy": {
      "secureMode": "安全模式",
      "secureModeDesc": "锁定时模糊窗口",
      "inactivityTimeout": "闲置超时",
      "timeout": {
        "never": "从不",
        "30s": "30 秒",
        "1m": "1 分钟",
        "2m": "2 分钟",
        "5m": "5 分钟",
        "10m": "10 分钟",
        "30m": "30 分钟"
      },
      "passwordMismatch": "两次输入的密码不一致",
      "passwordSaveFailed": "保存密码失败",
      "lockOnFocusLoss": "失去焦点时锁定",
      "lockOnFocusLossDesc": "当应用不再是活动窗口时锁定",
      "setUnlockPassword": "设置解锁密码",
      "changeUnlockPassword": "更改解锁密码",
      "newPasswordPlaceholder": "新密码",
      "confirmPasswordPlaceholder": "确认密码",
      "passwordSaved": "密码已保存",
      "savePassword": "保存密码",
      "clearPassword": "清除密码"
    },
    "integrations": {
      "shareWithKelvorDB": "与 KelvorDB 共享",
      "shareWithKelvorDBDesc": "允许 KelvorDB 在创建隧道连接时导入你的 SSH 主机"
    }
  },
  "shortcodes": {
    "title": "快捷码",
    "subtitle": "在任意终端中输入 #触发词 并按回车",
    "empty": "还没有快捷码。",
    "form": {
      "triggerPlaceholder": "触发词",
      "descriptionPlaceholder": "描述（可选）",
      "commandPlaceholder": "要执行的命令"
    },
    "column": {
      "trigger": "触发词",
      "description": "描述",
      "command": "命令"
    },
    "action": {
      "edit": "编辑快捷码"
    },
    "error": {
      "triggerRequired": "触发词为必填项",
      "commandRequired": "命令为必填项",
      "saveFailed": "保存失败"
    }
  },
  "sftp": {
    "pane": {
      "local": "本地",
      "remote": "远程"
    },
    "column": {
      "name": "名称",
      "size": "大小",
      "modified": "修改时间",
      "permissions": "权限"
    },
    "action": {
      "upload": "上传",
      "uploadBtn": "上传所选",
      "download": "下载",
      "downloadBtn": "下载所选",
      "newFolder": "新建文件夹",
      "newFile": "新建文件"
    },
    "status": {
      "transferring": "正在传输 {name}…"
    },
    "modal": {
      "rename": "重命名",
      "newName": "新名称",
      "newFolder": "新建文件夹",
      "folderName": "文件夹名称",
      "newFile": "新建文件",
      "fileName": "文件名"
    },
    "confirm": {
      "delete": "删除 {name}？"
    },
    "error": {
      "uploadFailed": "上传失败：{message}",
      "downloadFailed": "下载失败：{message}",
      "deleteFailed": "删除失败：{message}",
      "renameFailed": "重命名失败：{message}",
      "failed": "操作失败：{message}"
    },
    "context": {
      "uploadToRemote": "上传到远程",
      "downloadToLocal": "下载到本地",
      "openInEditor": "在编辑器中打开",
      "chmod": "修改权限",
      "chown": "修改所有者",
      "rename": "重命名",
      "delete": "删除"
    }
  },
  "chmodModal": {
    "titleChmod": "修改权限",
    "titleChown": "修改所有者",
    "warning": "这将修改所选项目的权限。",
    "warningRecursive": "这也将修改文件夹内的所有项目。",
    "octalMode": "八进制模式",
    "octalError": "请输入三位或四位八进制数字",
    "uid": "用户 ID",
    "gid": "组 ID",
    "applyRecursively": "递归应用",
    "allNestedContents": "所有嵌套内容",
    "applyTo": "应用于",
    "applyToOptions": {
      "all": "文件和文件夹",
      "filesOnly": "仅文件",
      "dirsOnly": "仅文件夹"
    },
    "error": {
      "invalidOctal": "无效的八进制模式",
      "invalidUidGid": "无效的用户或组 ID"
    },
    "action": {
      "apply": "应用",
      "applying": "正在应用…"
    }
  },
  "forward": {
    "title": "端口转发",
    "empty": "还没有端口转发。",
    "section": {
      "active": "活动",
      "saved": "已保存"
    },
    "action": {
      "newForward": "新建转发",
      "update": "更新",
      "save": "保存"
    },
    "form": {
      "editTitle": "编辑转发",
      "newTitle": "新建转发",
      "direction": "方向",
      "localToRemote": "本地 → 远程",
      "remoteToLocal": "远程 → 本地",
      "label": "标签",
      "labelOptional": "标签（可选）",
      "labelPlaceholder": "数据库隧道",
      "localHost": "本地主机",
      "localPort": "本地端口",
      "remoteHost": "远程主机",
      "remotePort": "远程端口",
      "autoStart": "连接时启动"
    },
    "status": {
      "started": "转发已启动",
      "stopped": "转发已停止",
      "deleted": "转发已删除",
      "updated": "转发已更新",
      "saved": "转发已保存"
    },
    "error": {
      "loadFailed": "加载转发失败",
      "startFailed": "启动转发失败",
      "stopFailed": "停止转发失败",
      "deleteFailed": "删除转发失败",
      "remoteHostRequired": "远程主机为必填项",
      "localPortInvalid": "本地端口必须在 1 到 65535 之间",
      "remotePortInvalid": "远程端口必须在 1 到 65535 之间"
    }
  },
  "editor": {
    "unsaved": "未保存的更改",
    "fileTooLarge": "文件过大",
    "fileTooLargeDesc": "此文件过大，无法在编辑器中打开。",
    "action": {
      "save": "保存",
      "saving": "正在保存…"
    },
    "error": {
      "saveFailed": "保存失败：{message}"
    }
  }
};

export default zh;
