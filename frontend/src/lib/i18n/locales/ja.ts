// Japanese texts of the interface. Keys it lacks show in English.
const ja = {
  "common": {
    "cancel": "キャンセル",
    "save": "保存",
    "saving": "保存中…",
    "loading": "読み込み中…",
    "add": "追加",
    "refresh": "更新",
    "optional": "任意",
    "selectAll": "すべて選択",
    "deselectAll": "すべて選択解除",
    "browse": "参照",
    "ok": "OK",
    "stop": "停止",
    "start": "開始",
    "up": "上へ",
    "close": "閉じる",
    "edit": "編集",
    "delete": "削除",
    "confirm": "確認"
  },
  "welcome": {
    "title": "KelvorSSH",
    "subtitle": "素早く動く開発者のために",
    "action": {
      "browseHosts": "ホストを表示"
    }
  },
  "sidebar": {
    "nav": {
      "home": "ホーム",
      "shortcodes": "ショートコード",
      "settings": "設定",
      "hosts": "ホスト"
    },
    "panel": {
      "hostsHeading": "ホスト",
      "collapseAll": "すべてのグループを折りたたむ",
      "expandAll": "すべてのグループを展開",
      "importHosts": "ファイルからホストをインポート",
      "exportHosts": "ホストをファイルにエクスポート",
      "newHost": "新しいホスト"
    },
    "import": {
      "success": "{count, plural, other {# 件のホストをインポートしました}}",
      "failed": "インポートに失敗しました"
    }
  },
  "statusBar": {
    "connected": "{count, plural, =0 {0 件接続中} other {# 件接続中}}"
  },
  "hostForm": {
    "editTitle": "ホストを編集",
    "newTitle": "新しいホスト",
    "field": {
      "name": "名前",
      "hostIp": "ホスト / IP",
      "port": "ポート",
      "username": "ユーザー名",
      "authentication": "認証",
      "password": "パスワード",
      "privateKeyFile": "秘密鍵ファイル",
      "keyPassphrase": "鍵のパスフレーズ",
      "certFile": "証明書ファイル",
      "group": "グループ",
      "color": "色"
    },
    "authType": {
      "password": "パスワード",
      "sshKey": "SSH 鍵",
      "sshAgent": "SSH エージェント",
      "certificate": "証明書"
    },
    "agentHint": "実行中の SSH エージェント（SSH_AUTH_SOCK）を使用します。",
    "test": {
      "success": "接続に成功しました！"
    },
    "action": {
      "testConnection": "接続をテスト",
      "testing": "テスト中…"
    }
  },
  "hostList": {
    "search": {
      "placeholder": "ホストを検索…"
    },
    "action": {
      "cancelSelection": "選択をキャンセル",
      "more": "その他",
      "selectHosts": "ホストを選択"
    },
    "empty": {
      "noHosts": "ホストはまだありません。+ をクリックして追加してください。",
      "noMatches": "一致するホストはありません。"
    },
    "bulk": {
      "selected": "{count, plural, other {# 件選択中}}",
      "confirmDelete": "削除を確定",
      "delete": "{count, plural, other {# 件を削除}}"
    },
    "menu": {
      "newTerminal": "新しいターミナル",
      "openSFTP": "SFTP を開く",
      "portForwards": "ポート転送",
      "disconnect": "切断",
      "connect": "接続",
      "edit": "編集",
      "export": "エクスポート",
      "select": "選択",
      "delete": "削除",
      "lock": "ロック",
      "unlock": "ロック解除"
    }
  },
  "trustModal": {
    "title": "不明なホスト",
    "subtitle": "<b>{hostname}</b> の真正性を確認できません。",
    "fingerprintLabel": "ホストのフィンガープリント（SHA-256）",
    "body": "接続を続行しますか？このフィンガープリントは既知のホストに保存されます。",
    "action": {
      "trustAndConnect": "信頼して接続"
    }
  },
  "exportModal": {
    "title": "SSH ホストをエクスポート",
    "selectionCount": "{total, plural, other {{total} 件中 {selected} 件のホストを選択}}",
    "empty": "エクスポートできるホストがありません。",
    "includeSecrets": {
      "label": "パスワードと鍵のパスフレーズを含める",
      "warning": "警告：認証情報はエクスポートファイルに平文で保存されます。ファイルは安全に保管してください。"
    },
    "action": {
      "export": "エクスポート"
    }
  },
  "settings": {
    "title": "設定",
    "section": {
      "general": "一般",
      "editor": "エディター",
      "terminal": "ターミナル",
      "clipboard": "クリップボード",
      "sound": "サウンド",
      "startup": "起動",
      "privacy": "プライバシーとセキュリティ",
      "integrations": "連携"
    },
    "general": {
      "theme": "テーマ",
      "language": "言語",
      "fontSize": "フォントサイズ"
    },
    "theme": {
      "dark": "ダーク",
      "light": "ライト"
    },
    "editor": {
      "colorScheme": "配色",
      "keyBindings": "キーバインド",
      "keymap": {
        "default": "標準"
      }
    },
    "terminal": {
      "fontSize": "フォントサイズ"
    },
    "transfers": {
      "connections": "大きな転送ごとの接続数",
      "connectionsHint": "高速なネットワークでは接続を増やすと速くなることがあります。接続ごとに改めてログインします。"
    },
    "clipboard": {
      "copyOnSelect": "選択時にコピー",
      "copyWithFormatting": "書式付きでコピー",
      "bracketedPaste": "ブラケットペースト",
      "bracketedPasteHint": "（シェルの対応が必要）",
      "bracketedPasteDesc": "貼り付けたコマンドの誤実行を防ぎます",
      "warnMultiLine": "複数行の貼り付け時に警告",
      "warnMultiLineDesc": "複数行を貼り付けるときに確認を表示します",
      "trimOnCopy": "空白と改行を取り除く",
      "trimOnCopyDesc": "コピーしたテキストの前後の空白と改行を削除します"
    },
    "sound": {
      "termBell": "ターミナルベル",
      "bell": {
        "off": "オフ",
        "visual": "視覚",
        "audible": "音"
      }
    },
    "startup": {
      "autoOpenTerminal": "起動時にターミナルを自動で開く",
      "restoreTabsOnStart": "起動時にターミナルタブを復元"
    },
    "privacy": {
      "secureMode": "セキュアモード",
      "secureModeDesc": "ロック中はウィンドウをぼかす",
      "inactivityTimeout": "無操作タイムアウト",
      "timeout": {
        "never": "なし",
        "30s": "30 秒",
        "1m": "1 分",
        "2m": "2 分",
        "5m": "5 分",
        "10m": "10 分",
        "30m": "30 分"
      },
      "passwordMismatch": "パスワードが一致しません",
      "passwordSaveFailed": "パスワードを保存できませんでした",
      "lockOnFocusLoss": "フォーカスを失ったらロック",
      "lockOnFocusLossDesc": "アプリがアクティブウィンドウでなくなったらロックします",
      "setUnlockPassword": "ロック解除パスワードを設定",
      "changeUnlockPassword": "ロック解除パスワードを変更",
      "newPasswordPlaceholder": "新しいパスワード",
      "confirmPasswordPlaceholder": "パスワードの確認",
      "passwordSaved": "パスワードを保存しました",
      "savePassword": "パスワードを保存",
      "clearPassword": "パスワードを削除"
    },
    "integrations": {
      "shareWithKelvorDB": "KelvorDB と共有",
      "shareWithKelvorDBDesc": "トンネル接続の作成時に KelvorDB が SSH ホストをインポートできるようにします"
    }
  },
  "shortcodes": {
    "title": "ショートコード",
    "subtitle": "任意のターミナルで #トリガー を入力して Enter を押します",
    "empty": "ショートコードはまだありません。",
    "form": {
      "triggerPlaceholder": "トリガー",
      "descriptionPlaceholder": "説明（任意）",
      "commandPlaceholder": "実行するコマンド"
    },
    "column": {
      "trigger": "トリガー",
      "description": "説明",
      "command": "コマンド"
    },
    "action": {
      "edit": "ショートコードを編集"
    },
    "error": {
      "triggerRequired": "トリガーは必須です",
      "commandRequired": "コマンドは必須です",
      "saveFailed": "保存に失敗しました"
    }
  },
  "sftp": {
    "pane": {
      "local": "ローカル",
      "remote": "リモート"
    },
    "column": {
      "name": "名前",
      "size": "サイズ",
      "modified": "更新日時",
      "permissions": "権限"
    },
    "action": {
      "upload": "アップロード",
      "uploadBtn": "選択項目をアップロード",
      "download": "ダウンロード",
      "downloadBtn": "選択項目をダウンロード",
      "newFolder": "新しいフォルダー",
      "newFile": "新しいファイル"
    },
    "status": {
      "transferring": "{name} を転送中…"
    },
    "modal": {
      "rename": "名前を変更",
      "newName": "新しい名前",
      "newFolder": "新しいフォルダー",
      "folderName": "フォルダー名",
      "newFile": "新しいファイル",
      "fileName": "ファイル名"
    },
    "confirm": {
      "delete": "{name} を削除しますか？"
    },
    "error": {
      "uploadFailed": "アップロードに失敗しました：{message}",
      "downloadFailed": "ダウンロードに失敗しました：{message}",
      "deleteFailed": "削除に失敗しました：{message}",
      "renameFailed": "名前の変更に失敗しました：{message}",
      "failed": "操作に失敗しました：{message}"
    },
    "context": {
      "uploadToRemote": "リモートへアップロード",
      "downloadToLocal": "ローカルへダウンロード",
      "openInEditor": "エディターで開く",
      "chmod": "権限を変更",
      "chown": "所有者を変更",
      "rename": "名前を変更",
      "delete": "削除"
    }
  },
  "chmodModal": {
    "titleChmod": "権限を変更",
    "titleChown": "所有者を変更",
    "warning": "選択した項目の権限を変更します。",
    "warningRecursive": "フォルダー内のすべての項目も変更します。",
    "octalMode": "8 進モード",
    "octalError": "3 桁または 4 桁の 8 進数を入力してください",
    "uid": "ユーザー ID",
    "gid": "グループ ID",
    "applyRecursively": "再帰的に適用",
    "allNestedContents": "すべての下位項目",
    "applyTo": "適用対象",
    "applyToOptions": {
      "all": "ファイルとフォルダー",
      "filesOnly": "ファイルのみ",
      "dirsOnly": "フォルダーのみ"
    },
    "error": {
      "invalidOctal": "無効な 8 進モードです",
      "invalidUidGid": "無効なユーザー ID またはグループ ID です"
    },
    "action": {
      "apply": "適用",
      "applying": "適用中…"
    }
  },
  "forward": {
    "title": "ポート転送",
    "empty": "ポート転送はまだありません。",
    "section": {
      "active": "有効",
      "saved": "保存済み"
    },
    "action": {
      "newForward": "新しい転送",
      "update": "更新",
      "save": "保存"
    },
    "form": {
      "editTitle": "転送を編集",
      "newTitle": "新しい転送",
      "direction": "方向",
      "localToRemote": "ローカル → リモート",
      "remoteToLocal": "リモート → ローカル",
      "label": "ラベル",
      "labelOptional": "ラベル（任意）",
      "labelPlaceholder": "データベーストンネル",
      "localHost": "ローカルホスト",
      "localPort": "ローカルポート",
      "remoteHost": "リモートホスト",
      "remotePort": "リモートポート",
      "autoStart": "接続時に開始"
    },
    "status": {
      "started": "転送を開始しました",
      "stopped": "転送を停止しました",
      "deleted": "転送を削除しました",
      "updated": "転送を更新しました",
      "saved": "転送を保存しました"
    },
    "error": {
      "loadFailed": "転送を読み込めませんでした",
      "startFailed": "転送を開始できませんでした",
      "stopFailed": "転送を停止できませんでした",
      "deleteFailed": "転送を削除できませんでした",
      "remoteHostRequired": "リモートホストは必須です",
      "localPortInvalid": "ローカルポートは 1〜65535 の範囲で指定してください",
      "remotePortInvalid": "リモートポートは 1〜65535 の範囲で指定してください"
    }
  },
  "editor": {
    "unsaved": "未保存の変更",
    "fileTooLarge": "ファイルが大きすぎます",
    "fileTooLargeDesc": "このファイルは大きすぎてエディターで開けません。",
    "action": {
      "save": "保存",
      "saving": "保存中…"
    },
    "error": {
      "saveFailed": "保存に失敗しました：{message}"
    }
  }
};

export default ja;
