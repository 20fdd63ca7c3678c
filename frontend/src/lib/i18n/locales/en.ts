// English texts of the interface: every key, the fallback for every other language.
const en = 
{
  "common": {
    "cancel": "Cancel",
    "save": "Save",
    "saving": "Saving…",
    "loading": "Loading…",
    "add": "Add",
    "refresh": "Refresh",
    "optional": "optional",
    "selectAll": "Select all",
    "deselectAll": "Deselect all",
    "browse": "Browse",
    "ok": "OK",
    "stop": "Stop",
    "start": "Start",
    "up": "Up",
    "close": "Close",
    "edit": "Edit",
    "delete": "Delete",
    "confirm": "Confirm"
  },
  "welcome": {
    "title": "KelvorSSH",
    "subtitle": "built for developers who move quickly",
    "action": {
      "browseHosts": "Browse Hosts"
    }
  },
  "sidebar": {
    "nav": {
      "home": "Home",
      "shortcodes": "Shortcodes",
      "settings": "Settings",
      "hosts": "Hosts"
    },
    "panel": {
      "hostsHeading": "Hosts",
      "collapseAll": "Collapse all groups",
      "expandAll": "Expand all groups",
      "importHosts": "Import hosts from file",
      "exportHosts": "Export hosts to file",
      "newHost": "New Host"
    },
    "import": {
      "success": "{count, plural, one {Imported # host} other {Imported # hosts}}",
      "failed": "Import failed"
    }
  },
  "statusBar": {
    "connected": "{count, plural, =0 {0 connected} one {# connected} other {# connected}}",
    "updateAvailable": "Update available"
  },
  "hostForm": {
    "editTitle": "Edit Host",
    "newTitle": "New Host",
    "field": {
      "name": "Name",
      "hostIp": "Host / IP",
      "port": "Port",
      "username": "Username",
      "authentication": "Authentication",
      "password": "Password",
      "privateKeyFile": "Private Key File",
      "keyPassphrase": "Key Passphrase",
      "certFile": "Certificate File",
      "group": "Group",
      "color": "Color"
    },
    "authType": {
      "password": "Password",
      "sshKey": "SSH Key",
      "sshAgent": "SSH Agent",
      "certificate": "Certificate"
    },
    "agentHint": "Uses the running SSH agent (SSH_AUTH_SOCK).",
    "tmux": {
      "heading": "Tmux Integration",
      "autoAttach": "Auto-attach to tmux session on connect",
      "sessionName": "Session name",
      "sessionNameHint": "Attaches to this session or creates it if it doesn't exist."
    },
    "test": {
      "success": "Connection successful!"
    },
    "action": {
      "testConnection": "Test Connection",
      "testing": "Testing…"
    }
  },
  "hostList": {
    "search": {
      "placeholder": "Search hosts…"
    },
    "action": {
      "cancelSelection": "Cancel selection",
      "more": "More",
      "selectHosts": "Select hosts"
    },
    "empty": {
      "noHosts": "No hosts yet. Click + to add one.",
      "noMatches": "No matching hosts."
    },
    "bulk": {
      "selected": "{count, plural, one {# selected} other {# selected}}",
      "confirmDelete": "Confirm delete",
      "delete": "{count, plural, one {Delete #} other {Delete #}}"
    },
    "menu": {
      "newTerminal": "New Terminal",
      "openSFTP": "Open SFTP",
      "portForwards": "Port Forwards",
      "disconnect": "Disconnect",
      "connect": "Connect",
      "edit": "Edit",
      "export": "Export",
      "select": "Select",
      "delete": "Delete",
      "lock": "Lock",
      "unlock": "Unlock",
      "openTmux": "Open tmux session",
      "browseTmux": "Browse tmux sessions"
    }
  },
  "trustModal": {
    "title": "Unknown Host",
    "subtitle": "The authenticity of <b>{hostname}</b> cannot be established.",
    "fingerprintLabel": "Host fingerprint (SHA-256)",
    "body": "Are you sure you want to continue connecting? This fingerprint will be saved to your known hosts.",
    "action": {
      "trustAndConnect": "Trust & Connect"
    }
  },
  "hostKeyChanged": {
    "title": "The host key of {hostname} has changed",
    "newLabel": "Key the server presents now ({keyType}, SHA-256)",
    "oldLabel": "Key on record (SHA-256)",
    "body": "Someone may be intercepting this connection (a man-in-the-middle attack), or the server's key was replaced, for example after a reinstall. Do not go on unless you know why the key changed.",
    "confirmLabel": "Type the host name {hostname} to replace the recorded key",
    "action": {
      "replace": "Replace key…",
      "confirm": "Replace key"
    }
  },
  "exportModal": {
    "title": "Export SSH Hosts",
    "selectionCount": "{selected} of {total} {total, plural, one {host} other {hosts}} selected",
    "empty": "No exportable hosts found.",
    "includeSecrets": {
      "label": "Include passwords & key passphrases",
      "warning": "Warning: credentials will be stored in plain text in the export file. Keep the file secure."
    },
    "action": {
      "export": "Export"
    }
  },
  "settings": {
    "title": "Settings",
    "section": {
      "general": "General",
      "editor": "Editor",
      "terminal": "Terminal",
      "clipboard": "Clipboard",
      "sound": "Sound",
      "startup": "Startup",
      "privacy": "Privacy & Security",
      "integrations": "Integrations"
    },
    "general": {
      "theme": "Theme",
      "language": "Language",
      "fontSize": "Font Size"
    },
    "theme": {
      "dark": "Dark",
      "light": "Light"
    },
    "editor": {
      "colorScheme": "Color Scheme",
      "keyBindings": "Key Bindings",
      "keymap": {
        "default": "Default"
      }
    },
    "terminal": {
      "fontSize": "Font Size"
    },
    "transfers": {
      "connections": "Connections per large transfer",
      "connectionsHint": "More connections can be faster on fast networks; each one logs in again."
    },
    "clipboard": {
      "copyOnSelect": "Copy on select",
      "copyWithFormatting": "Copy with formatting",
      "bracketedPaste": "Bracketed paste",
      "bracketedPasteHint": "(requires shell support)",
      "bracketedPasteDesc": "Prevents accidental execution of pasted commands",
      "warnMultiLine": "Warn on multi-line paste",
      "warnMultiLineDesc": "Show a confirmation box when pasting multiple lines",
      "trimOnCopy": "Trim whitespace and newlines",
      "trimOnCopyDesc": "Remove whitespace and newlines around the copied text"
    },
    "sound": {
      "termBell": "Terminal bell",
      "bell": {
        "off": "Off",
        "visual": "Visual",
        "audible": "Audible"
      }
    },
    "startup": {
      "autoOpenTerminal": "Auto-open a terminal on app start",
      "restoreTabsOnStart": "Restore terminal tabs on app start"
    },
    "privacy": {
      "secureMode": "Secure Mode",
      "secureModeDesc": "Blur the window when locked",
      "inactivityTimeout": "Inactivity timeout",
      "timeout": {
        "never": "Never",
        "30s": "30 seconds",
        "1m": "1 minute",
        "2m": "2 minutes",
        "5m": "5 minutes",
        "10m": "10 minutes",
        "30m": "30 minutes"
      },
      "passwordMismatch": "Passwords do not match",
      "passwordSaveFailed": "Failed to save password",
      "lockOnFocusLoss": "Lock on focus loss",
      "lockOnFocusLossDesc": "Lock when the app is no longer the active window",
      "setUnlockPassword": "Set unlock password",
      "changeUnlockPassword": "Change unlock password",
      "newPasswordPlaceholder": "New password",
      "confirmPasswordPlaceholder": "Confirm password",
      "passwordSaved": "Password saved",
      "savePassword": "Save password",
      "clearPassword": "Clear password"
    },
    "integrations": {
      "shareWithKelvorDB": "Share with KelvorDB",
      "shareWithKelvorDBDesc": "Allow KelvorDB to import your SSH hosts when creating tunnelled connections"
    }
  },
  "shortcodes": {
    "title": "Shortcodes",
    "subtitle": "type #trigger in any terminal and press Enter",
    "empty": "No shortcodes yet.",
    "form": {
      "triggerPlaceholder": "trigger",
      "descriptionPlaceholder": "description (optional)",
      "commandPlaceholder": "command to run"
    },
    "column": {
      "trigger": "Trigger",
      "description": "Description",
      "command": "Command"
    },
    "action": {
      "edit": "Edit shortcode"
    },
    "error": {
      "triggerRequired": "Trigger is required",
      "commandRequired": "Command is required",
      "saveFailed": "Failed to save"
    }
  },
  "sftp": {
    "pane": {
      "local": "Local",
      "remote": "Remote"
    },
    "column": {
      "name": "Name",
      "size": "Size",
      "modified": "Modified",
      "permissions": "Permissions"
    },
    "action": {
      "upload": "Upload",
      "uploadBtn": "Upload selected",
      "download": "Download",
      "downloadBtn": "Download selected",
      "newFolder": "New Folder",
      "newFile": "New File"
    },
    "status": {
      "transferring": "Transferring {name}…"
    },
    "modal": {
      "rename": "Rename",
      "newName": "New name",
      "newFolder": "New Folder",
      "folderName": "Folder name",
      "newFile": "New File",
      "fileName": "File name"
    },
    "confirm": {
      "delete": "Delete {name}?"
    },
    "error": {
      "uploadFailed": "Upload failed: {message}",
      "downloadFailed": "Download failed: {message}",
      "deleteFailed": "Delete failed: {message}",
      "renameFailed": "Rename failed: {message}",
      "failed": "Operation failed: {message}"
    },
    "context": {
      "uploadToRemote": "Upload to remote",
      "downloadToLocal": "Download to local",
      "openInEditor": "Open in editor",
      "chmod": "Change permissions",
      "chown": "Change owner",
      "rename": "Rename",
      "delete": "Delete"
    }
  },
  "chmodModal": {
    "titleChmod": "Change Permissions",
    "titleChown": "Change Owner",
    "warning": "This changes the permissions of the selected item.",
    "warningRecursive": "This also changes every item inside the folder.",
    "octalMode": "Octal mode",
    "octalError": "Enter three or four octal digits",
    "uid": "User ID",
    "gid": "Group ID",
    "applyRecursively": "Apply recursively",
    "allNestedContents": "All nested contents",
    "applyTo": "Apply to",
    "applyToOptions": {
      "all": "Files and folders",
      "filesOnly": "Files only",
      "dirsOnly": "Folders only"
    },
    "error": {
      "invalidOctal": "Invalid octal mode",
      "invalidUidGid": "Invalid user or group ID"
    },
    "action": {
      "apply": "Apply",
      "applying": "Applying…"
    }
  },
  "forward": {
    "title": "Port Forwards",
    "empty": "No port forwards yet.",
    "section": {
      "active": "Active",
      "saved": "Saved"
    },
    "action": {
      "newForward": "New Forward",
      "update": "Update",
      "save": "Save"
    },
    "form": {
      "editTitle": "Edit Forward",
      "newTitle": "New Forward",
      "direction": "Direction",
      "localToRemote": "Local → Remote",
      "remoteToLocal": "Remote → Local",
      "label": "Label",
      "labelOptional": "Label (optional)",
      "labelPlaceholder": "Database tunnel",
      "localHost": "Local host",
      "localPort": "Local port",
      "remoteHost": "Remote host",
      "remotePort": "Remote port",
      "autoStart": "Start on connect"
    },
    "status": {
      "started": "Forward started",
      "stopped": "Forward stopped",
      "deleted": "Forward deleted",
      "updated": "Forward updated",
      "saved": "Forward saved"
    },
    "error": {
      "loadFailed": "Failed to load forwards",
      "startFailed": "Failed to start forward",
      "stopFailed": "Failed to stop forward",
      "deleteFailed": "Failed to delete forward",
      "remoteHostRequired": "Remote host is required",
      "localPortInvalid": "Local port must be between 1 and 65535",
      "remotePortInvalid": "Remote port must be between 1 and 65535"
    }
  },
  "tmux": {
    "sessions": "Tmux Sessions",
    "windows": "{count, plural, one {# window} other {# windows}}",
    "attached": "attached",
    "action": {
      "attach": "Attach",
      "kill": "Kill session",
      "rename": "Rename",
      "newSession": "New Session",
      "detach": "Detach (Ctrl-B D)",
      "splitVertical": "Split vertically",
      "splitHorizontal": "Split horizontally"
    },
    "noSessions": "No tmux sessions.",
    "rename": {
      "title": "Rename Session",
      "label": "New name",
      "placeholder": "session name"
    },
    "error": {
      "listFailed": "Failed to list sessions",
      "killFailed": "Failed to kill session",
      "renameFailed": "Failed to rename session",
      "newFailed": "Failed to create session",
      "splitFailed": "Failed to split window"
    }
  },
  "editor": {
    "unsaved": "Unsaved changes",
    "fileTooLarge": "File too large",
    "fileTooLargeDesc": "This file is too large to open in the editor.",
    "action": {
      "save": "Save",
      "saving": "Saving…"
    },
    "error": {
      "saveFailed": "Failed to save: {message}"
    }
  }
};

export default en;
