// Korean texts of the interface. Keys it lacks show in English.
const ko = {
  "common": {
    "cancel": "취소",
    "save": "저장",
    "saving": "저장 중…",
    "loading": "불러오는 중…",
    "add": "추가",
    "refresh": "새로 고침",
    "optional": "선택 사항",
    "selectAll": "모두 선택",
    "deselectAll": "모두 선택 해제",
    "browse": "찾아보기",
    "ok": "확인",
    "stop": "중지",
    "start": "시작",
    "up": "위로",
    "close": "닫기",
    "edit": "편집",
    "delete": "삭제",
    "confirm": "확인"
  },
  "welcome": {
    "title": "KelvorSSH",
    "subtitle": "빠르게 움직이는 개발자를 위해",
    "action": {
      "browseHosts": "호스트 보기"
    }
  },
  "sidebar": {
    "nav": {
      "home": "홈",
      "shortcodes": "단축 코드",
      "settings": "설정",
      "hosts": "호스트"
    },
    "panel": {
      "hostsHeading": "호스트",
      "collapseAll": "모든 그룹 접기",
      "expandAll": "모든 그룹 펼치기",
      "importHosts": "파일에서 호스트 가져오기",
      "exportHosts": "호스트를 파일로 내보내기",
      "newHost": "새 호스트"
    },
    "import": {
      "success": "{count, plural, other {호스트 #개를 가져왔습니다}}",
      "failed": "가져오기 실패"
    }
  },
  "statusBar": {
    "connected": "{count, plural, =0 {0개 연결됨} other {#개 연결됨}}"
  },
  "hostForm": {
    "editTitle": "호스트 편집",
    "newTitle": "새 호스트",
    "field": {
      "name": "이름",
      "hostIp": "호스트 / IP",
      "port": "포트",
      "username": "사용자 이름",
      "authentication": "인증",
      "password": "비밀번호",
      "privateKeyFile": "개인 키 파일",
      "keyPassphrase": "키 암호",
      "certFile": "인증서 파일",
      "group": "그룹",
      "color": "색상"
    },
    "authType": {
      "password": "비밀번호",
      "sshKey": "SSH 키",
      "sshAgent": "SSH 에이전트",
      "certificate": "인증서"
    },
    "agentHint": "실행 중인 SSH 에이전트(SSH_AUTH_SOCK)를 사용합니다.",
    "test": {
      "success": "연결에 성공했습니다!"
    },
    "action": {
      "testConnection": "연결 테스트",
      "testing": "테스트 중…"
    }
  },
  "hostList": {
    "search": {
      "placeholder": "호스트 검색…"
    },
    "action": {
      "cancelSelection": "선택 취소",
      "more": "더 보기",
      "selectHosts": "호스트 선택"
    },
    "empty": {
      "noHosts": "아직 호스트가 없습니다. +를 눌러 추가하세요.",
      "noMatches": "일치하는 호스트가 없습니다."
    },
    "bulk": {
      "selected": "{count, plural, other {#개 선택됨}}",
      "confirmDelete": "삭제 확인",
      "delete": "{count, plural, other {#개 삭제}}"
    },
    "menu": {
      "newTerminal": "새 터미널",
      "openSFTP": "SFTP 열기",
      "portForwards": "포트 포워딩",
      "disconnect": "연결 끊기",
      "connect": "연결",
      "edit": "편집",
      "export": "내보내기",
      "select": "선택",
      "delete": "삭제",
      "lock": "잠금",
      "unlock": "잠금 해제"
    }
  },
  "trustModal": {
    "title": "알 수 없는 호스트",
    "subtitle": "<b>{hostname}</b>의 신뢰성을 확인할 수 없습니다.",
    "fingerprintLabel": "호스트 지문(SHA-256)",
    "body": "계속 연결하시겠습니까? 이 지문은 알려진 호스트에 저장됩니다.",
    "action": {
      "trustAndConnect": "신뢰하고 연결"
    }
  },
  "exportModal": {
    "title": "SSH 호스트 내보내기",
    "selectionCount": "{total, plural, other {호스트 {total}개 중 {selected}개 선택됨}}",
    "empty": "내보낼 수 있는 호스트가 없습니다.",
    "includeSecrets": {
      "label": "비밀번호와 키 암호 포함",
      "warning": "경고: 자격 증명이 내보내기 파일에 일반 텍스트로 저장됩니다. 파일을 안전하게 보관하세요."
    },
    "action": {
      "export": "내보내기"
    }
  },
  "settings": {
    "title": "설정",
    "section": {
      "general": "일반",
      "editor": "편집기",
      "terminal": "터미널",
      "clipboard": "클립보드",
      "sound": "소리",
      "startup": "시작",
      "privacy": "개인정보 및 보안",
      "integrations": "통합"
    },
    "general": {
      "theme": "테마",
      "language": "언어",
      "fontSize": "글꼴 크기"
    },
    "theme": {
      "dark": "어둡게",
      "light": "밝게"
    },
    "editor": {
      "colorScheme": "색 구성표",
      "keyBindings": "키 바인딩",
      "keymap": {
        "default": "기본값"
      }
    },
    "terminal": {
      "fontSize": "글꼴 크기"
    },
    "transfers": {
      "connections": "대용량 전송당 연결 수",
      "connectionsHint": "빠른 네트워크에서는 연결이 많을수록 빨라질 수 있습니다. 연결마다 다시 로그인합니다."
    },
    "clipboard": {
      "copyOnSelect": "선택 시 복사",
      "copyWithFormatting": "서식 포함 복사",
      "bracketedPaste": "브래킷 붙여넣기",
      "bracketedPasteHint": "(셸 지원 필요)",
      "bracketedPasteDesc": "붙여넣은 명령이 실수로 실행되는 것을 막습니다",
      "warnMultiLine": "여러 줄 붙여넣기 시 경고",
      "warnMultiLineDesc": "여러 줄을 붙여넣을 때 확인 창을 표시합니다",
      "trimOnCopy": "공백 및 줄바꿈 제거",
      "trimOnCopyDesc": "복사한 텍스트 앞뒤의 공백과 줄바꿈을 제거합니다"
    },
    "sound": {
      "termBell": "터미널 벨",
      "bell": {
        "off": "끄기",
        "visual": "시각",
        "audible": "소리"
      }
    },
    "startup": {
      "autoOpenTerminal": "앱 시작 시 터미널 자동 열기",
      "restoreTabsOnStart": "앱 시작 시 터미널 탭 복원"
    },
    "privacy": {
      "secureMode": "보안 모드",
      "secureModeDesc": "잠겼을 때 창을 흐리게 표시",
      "inactivityTimeout": "비활성 시간 제한",
      "timeout": {
        "never": "안 함",
        "30s": "30초",
        "1m": "1분",
        "2m": "2분",
        "5m": "5분",
        "10m": "10분",
        "30m": "30분"
      },
      "passwordMismatch": "비밀번호가 일치하지 않습니다",
      "passwordSaveFailed": "비밀번호를 저장하지 못했습니다",
      "lockOnFocusLoss": "포커스를 잃으면 잠금",
      "lockOnFocusLossDesc": "앱이 더 이상 활성 창이 아니면 잠급니다",
      "setUnlockPassword": "잠금 해제 비밀번호 설정",
      "changeUnlockPassword": "잠금 해제 비밀번호 변경",
      "newPasswordPlaceholder": "새 비밀번호",
      "confirmPasswordPlaceholder": "비밀번호 확인",
      "passwordSaved": "비밀번호가 저장되었습니다",
      "savePassword": "비밀번호 저장",
      "clearPassword": "비밀번호 지우기"
    },
    "integrations": {
      "shareWithKelvorDB": "KelvorDB와 공유",
      "shareWithKelvorDBDesc": "터널 연결을 만들 때 KelvorDB가 SSH 호스트를 가져올 수 있도록 허용합니다"
    }
  },
  "shortcodes": {
    "title": "단축 코드",
    "subtitle": "아무 터미널에서나 #트리거를 입력하고 Enter를 누르세요",
    "empty": "아직 단축 코드가 없습니다.",
    "form": {
      "triggerPlaceholder": "트리거",
      "descriptionPlaceholder": "설명(선택 사항)",
      "commandPlaceholder": "실행할 명령"
    },
    "column": {
      "trigger": "트리거",
      "description": "설명",
      "command": "명령"
    },
    "action": {
      "edit": "단축 코드 편집"
    },
    "error": {
      "triggerRequired": "트리거는 필수입니다",
      "commandRequired": "명령은 필수입니다",
      "saveFailed": "저장하지 못했습니다"
    }
  },
  "sftp": {
    "pane": {
      "local": "로컬",
      "remote": "원격"
    },
    "column": {
      "name": "이름",
      "size": "크기",
      "modified": "수정한 날짜",
      "permissions": "권한"
    },
    "action": {
      "upload": "업로드",
      "uploadBtn": "선택 항목 업로드",
      "download": "다운로드",
      "downloadBtn": "선택 항목 다운로드",
      "newFolder": "새 폴더",
      "newFile": "새 파일"
    },
    "status": {
      "transferring": "{name} 전송 중…"
    },
    "modal": {
      "rename": "이름 바꾸기",
      "newName": "새 이름",
      "newFolder": "새 폴더",
      "folderName": "폴더 이름",
      "newFile": "새 파일",
      "fileName": "파일 이름"
    },
    "confirm": {
      "delete": "{name}을(를) 삭제할까요?"
    },
    "error": {
      "uploadFailed": "업로드 실패: {message}",
      "downloadFailed": "다운로드 실패: {message}",
      "deleteFailed": "삭제 실패: {message}",
      "renameFailed": "이름 바꾸기 실패: {message}",
      "failed": "작업 실패: {message}"
    },
    "context": {
      "uploadToRemote": "원격으로 업로드",
      "downloadToLocal": "로컬로 다운로드",
      "openInEditor": "편집기에서 열기",
      "chmod": "권한 변경",
      "chown": "소유자 변경",
      "rename": "이름 바꾸기",
      "delete": "삭제"
    }
  },
  "chmodModal": {
    "titleChmod": "권한 변경",
    "titleChown": "소유자 변경",
    "warning": "선택한 항목의 권한을 변경합니다.",
    "warningRecursive": "폴더 안의 모든 항목도 변경합니다.",
    "octalMode": "8진수 모드",
    "octalError": "8진수 숫자 3자리 또는 4자리를 입력하세요",
    "uid": "사용자 ID",
    "gid": "그룹 ID",
    "applyRecursively": "하위 항목에 모두 적용",
    "allNestedContents": "모든 하위 내용",
    "applyTo": "적용 대상",
    "applyToOptions": {
      "all": "파일 및 폴더",
      "filesOnly": "파일만",
      "dirsOnly": "폴더만"
    },
    "error": {
      "invalidOctal": "잘못된 8진수 모드입니다",
      "invalidUidGid": "잘못된 사용자 또는 그룹 ID입니다"
    },
    "action": {
      "apply": "적용",
      "applying": "적용 중…"
    }
  },
  "forward": {
    "title": "포트 포워딩",
    "empty": "아직 포트 포워딩이 없습니다.",
    "section": {
      "active": "활성",
      "saved": "저장됨"
    },
    "action": {
      "newForward": "새 포워딩",
      "update": "업데이트",
      "save": "저장"
    },
    "form": {
      "editTitle": "포워딩 편집",
      "newTitle": "새 포워딩",
      "direction": "방향",
      "localToRemote": "로컬 → 원격",
      "remoteToLocal": "원격 → 로컬",
      "label": "레이블",
      "labelOptional": "레이블(선택 사항)",
      "labelPlaceholder": "데이터베이스 터널",
      "localHost": "로컬 호스트",
      "localPort": "로컬 포트",
      "remoteHost": "원격 호스트",
      "remotePort": "원격 포트",
      "autoStart": "연결 시 시작"
    },
    "status": {
      "started": "포워딩이 시작되었습니다",
      "stopped": "포워딩이 중지되었습니다",
      "deleted": "포워딩이 삭제되었습니다",
      "updated": "포워딩이 업데이트되었습니다",
      "saved": "포워딩이 저장되었습니다"
    },
    "error": {
      "loadFailed": "포워딩을 불러오지 못했습니다",
      "startFailed": "포워딩을 시작하지 못했습니다",
      "stopFailed": "포워딩을 중지하지 못했습니다",
      "deleteFailed": "포워딩을 삭제하지 못했습니다",
      "remoteHostRequired": "원격 호스트는 필수입니다",
      "localPortInvalid": "로컬 포트는 1에서 65535 사이여야 합니다",
      "remotePortInvalid": "원격 포트는 1에서 65535 사이여야 합니다"
    }
  },
  "editor": {
    "unsaved": "저장되지 않은 변경 사항",
    "fileTooLarge": "파일이 너무 큽니다",
    "fileTooLargeDesc": "이 파일은 너무 커서 편집기에서 열 수 없습니다.",
    "action": {
      "save": "저장",
      "saving": "저장 중…"
    },
    "error": {
      "saveFailed": "저장하지 못했습니다: {message}"
    }
  }
};

export default ko;
