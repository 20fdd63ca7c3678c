// Spanish texts of the interface. Keys it lacks show in English.
const es = {
  "common": {
    "cancel": "Cancelar",
    "save": "Guardar",
    "saving": "Guardando…",
    "loading": "Cargando…",
    "add": "Añadir",
    "refresh": "Actualizar",
    "optional": "opcional",
    "selectAll": "Seleccionar todo",
    "deselectAll": "Deseleccionar todo",
    "browse": "Examinar",
    "ok": "Aceptar",
    "stop": "Detener",
    "start": "Iniciar",
    "up": "Subir",
    "close": "Cerrar",
    "edit": "Editar",
    "delete": "Eliminar",
    "confirm": "Confirmar"
  },
  "welcome": {
    "title": "KelvorSSH",
    "subtitle": "hecho para desarrolladores que avanzan rápido",
    "action": {
      "browseHosts": "Explorar hosts"
    }
  },
  "sidebar": {
    "nav": {
      "home": "Inicio",
      "shortcodes": "Atajos",
      "settings": "Ajustes",
      "hosts": "Hosts"
    },
    "panel": {
      "hostsHeading": "Hosts",
      "collapseAll": "Contraer todos los grupos",
      "expandAll": "Expandir todos los grupos",
      "importHosts": "Importar hosts desde un archivo",
      "exportHosts": "Exportar hosts a un archivo",
      "newHost": "Nuevo host"
    },
    "import": {
      "success": "{count, plural, one {# host importado} other {# hosts importados}}",
      "failed": "Error al importar"
    }
  },
  "statusBar": {
    "connected": "{count, plural, =0 {0 conectados} one {# conectado} other {# conectados}}"
  },
  "hostForm": {
    "editTitle": "Editar host",
    "newTitle": "Nuevo host",
    "field": {
      "name": "Nombre",
      "hostIp": "Host / IP",
      "port": "Puerto",
      "username": "Usuario",
      "authentication": "Autenticación",
      "password": "Contraseña",
      "privateKeyFile": "Archivo de clave privada",
      "keyPassphrase": "Frase de contraseña de la clave",
      "certFile": "Archivo de certificado",
      "group": "Grupo",
      "color": "Color"
    },
    "authType": {
      "password": "Contraseña",
      "sshKey": "Clave SSH",
      "sshAgent": "Agente SSH",
      "certificate": "Certificado"
    },
    "agentHint": "Usa el agente SSH en ejecución (SSH_AUTH_SOCK).",
    "test": {
      "success": "¡Conexión correcta!"
    },
    "action": {
      "testConnection": "Probar conexión",
      "testing": "Probando…"
    }
  },
  "hostList": {
    "search": {
      "placeholder": "Buscar hosts…"
    },
    "action": {
      "cancelSelection": "Cancelar selección",
      "more": "Más",
      "selectHosts": "Seleccionar hosts"
    },
    "empty": {
      "noHosts": "Aún no hay hosts. Pulsa + para añadir uno.",
      "noMatches": "Ningún host coincide."
    },
    "bulk": {
      "selected": "{count, plural, one {# seleccionado} other {# seleccionados}}",
      "confirmDelete": "Confirmar eliminación",
      "delete": "{count, plural, one {Eliminar #} other {Eliminar #}}"
    },
    "menu": {
      "newTerminal": "Nueva terminal",
      "openSFTP": "Abrir SFTP",
      "portForwards": "Reenvíos de puertos",
      "disconnect": "Desconectar",
      "connect": "Conectar",
      "edit": "Editar",
      "export": "Exportar",
      "select": "Seleccionar",
      "delete": "Eliminar",
      "lock": "Bloquear",
      "unlock": "Desbloquear"
    }
  },
  "trustModal": {
    "title": "Host desconocido",
    "subtitle": "No se puede verificar la autenticidad de <b>{hostname}</b>.",
    "fingerprintLabel": "Huella del host (SHA-256)",
    "body": "¿Seguro que quieres seguir conectando? Esta huella se guardará en tus hosts conocidos.",
    "action": {
      "trustAndConnect": "Confiar y conectar"
    }
  },
  "exportModal": {
    "title": "Exportar hosts SSH",
    "selectionCount": "{selected} de {total} {total, plural, one {host seleccionado} other {hosts seleccionados}}",
    "empty": "No se encontraron hosts exportables.",
    "includeSecrets": {
      "label": "Incluir contraseñas y frases de contraseña",
      "warning": "Aviso: las credenciales se guardarán en texto plano en el archivo exportado. Mantén el archivo a salvo."
    },
    "action": {
      "export": "Exportar"
    }
  },
  "settings": {
    "title": "Ajustes",
    "section": {
      "general": "General",
      "editor": "Editor",
      "terminal": "Terminal",
      "clipboard": "Portapapeles",
      "sound": "Sonido",
      "startup": "Inicio",
      "privacy": "Privacidad y seguridad",
      "integrations": "Integraciones"
    },
    "general": {
      "theme": "Tema",
      "language": "Idioma",
      "fontSize": "Tamaño de fuente"
    },
    "theme": {
      "dark": "Oscuro",
      "light": "Claro"
    },
    "editor": {
      "colorScheme": "Esquema de colores",
      "keyBindings": "Atajos de teclado",
      "keymap": {
        "default": "Predeterminado"
      }
    },
    "terminal": {
      "fontSize": "Tamaño de fuente"
    },
    "transfers": {
      "connections": "Conexiones por transferencia grande",
      "connectionsHint": "Más conexiones pueden ser más rápidas en redes rápidas; cada una inicia sesión de nuevo."
    },
    "clipboard": {
      "copyOnSelect": "Copiar al seleccionar",
      "copyWithFormatting": "Copiar con formato",
      "bracketedPaste": "Pegado entre corchetes",
      "bracketedPasteHint": "(requiere compatibilidad del shell)",
      "bracketedPasteDesc": "Evita la ejecución accidental de comandos pegados",
      "warnMultiLine": "Avisar al pegar varias líneas",
      "warnMultiLineDesc": "Pedir confirmación al pegar varias líneas",
      "trimOnCopy": "Recortar espacios y saltos de línea",
      "trimOnCopyDesc": "Quitar espacios y saltos de línea alrededor del texto copiado"
    },
    "sound": {
      "termBell": "Campana del terminal",
      "bell": {
        "off": "Desactivada",
        "visual": "Visual",
        "audible": "Audible"
      }
    },
    "startup": {
      "autoOpenTerminal": "Abrir una terminal al iniciar la aplicación",
      "restoreTabsOnStart": "Restaurar las pestañas de terminal al iniciar"
    },
    "privacy": {
      "secureMode": "Modo seguro",
      "secureModeDesc": "Difuminar la ventana cuando está bloqueada",
      "inactivityTimeout": "Tiempo de inactividad",
      "timeout": {
        "never": "Nunca",
        "30s": "30 segundos",
        "1m": "1 minuto",
        "2m": "2 minutos",
        "5m": "5 minutos",
        "10m": "10 minutos",
        "30m": "30 minutos"
      },
      "passwordMismatch": "Las contraseñas no coinciden",
      "passwordSaveFailed": "No se pudo guardar la contraseña",
      "lockOnFocusLoss": "Bloquear al perder el foco",
      "lockOnFocusLossDesc": "Bloquear cuando la aplicación deja de ser la ventana activa",
      "setUnlockPassword": "Establecer contraseña de desbloqueo",
      "changeUnlockPassword": "Cambiar contraseña de desbloqueo",
      "newPasswordPlaceholder": "Nueva contraseña",
      "confirmPasswordPlaceholder": "Confirmar contraseña",
      "passwordSaved": "Contraseña guardada",
      "savePassword": "Guardar contraseña",
      "clearPassword": "Borrar contraseña"
    },
    "integrations": {
      "shareWithKelvorDB": "Compartir con KelvorDB",
      "shareWithKelvorDBDesc": "Permitir que KelvorDB importe tus hosts SSH al crear conexiones tunelizadas"
    }
  },
  "shortcodes": {
    "title": "Atajos",
    "subtitle": "escribe #disparador en cualquier terminal y pulsa Intro",
    "empty": "Aún no hay atajos.",
    "form": {
      "triggerPlaceholder": "disparador",
      "descriptionPlaceholder": "descripción (opcional)",
      "commandPlaceholder": "comando a ejecutar"
    },
    "column": {
      "trigger": "Disparador",
      "description": "Descripción",
      "command": "Comando"
    },
    "action": {
      "edit": "Editar atajo"
    },
    "error": {
      "triggerRequired": "El disparador es obligatorio",
      "commandRequired": "El comando es obligatorio",
      "saveFailed": "No se pudo guardar"
    }
  },
  "sftp": {
    "pane": {
      "local": "Local",
      "remote": "Remoto"
    },
    "column": {
      "name": "Nombre",
      "size": "Tamaño",
      "modified": "Modificado",
      "permissions": "Permisos"
    },
    "action": {
      "upload": "Subir",
      "uploadBtn": "Subir selección",
      "download": "Descargar",
      "downloadBtn": "Descargar selección",
      "newFolder": "Nueva carpeta",
      "newFile": "Nuevo archivo"
    },
    "status": {
      "transferring": "Transfiriendo {name}…"
    },
    "modal": {
      "rename": "Renombrar",
      "newName": "Nuevo nombre",
      "newFolder": "Nueva carpeta",
      "folderName": "Nombre de la carpeta",
      "newFile": "Nuevo archivo",
      "fileName": "Nombre del archivo"
    },
    "confirm": {
      "delete": "¿Eliminar {name}?"
    },
    "error": {
      "uploadFailed": "Error al subir: {message}",
      "downloadFailed": "Error al descargar: {message}",
      "deleteFailed": "Error al eliminar: {message}",
      "renameFailed": "Error al renombrar: {message}",
      "failed": "La operación falló: {message}"
    },
    "context": {
      "uploadToRemote": "Subir al servidor",
      "downloadToLocal": "Descargar a local",
      "openInEditor": "Abrir en el editor",
      "chmod": "Cambiar permisos",
      "chown": "Cambiar propietario",
      "rename": "Renombrar",
      "delete": "Eliminar"
    }
  },
  "chmodModal": {
    "titleChmod": "Cambiar permisos",
    "titleChown": "Cambiar propietario",
    "warning": "Esto cambia los permisos del elemento seleccionado.",
    "warningRecursive": "Esto también cambia todos los elementos de la carpeta.",
    "octalMode": "Modo octal",
    "octalError": "Introduce tres o cuatro dígitos octales",
    "uid": "ID de usuario",
    "gid": "ID de grupo",
    "applyRecursively": "Aplicar de forma recursiva",
    "allNestedContents": "Todo el contenido anidado",
    "applyTo": "Aplicar a",
    "applyToOptions": {
      "all": "Archivos y carpetas",
      "filesOnly": "Solo archivos",
      "dirsOnly": "Solo carpetas"
    },
    "error": {
      "invalidOctal": "Modo octal no válido",
      "invalidUidGid": "ID de usuario o de grupo no válido"
    },
    "action": {
      "apply": "Aplicar",
      "applying": "Aplicando…"
    }
  },
  "forward": {
    "title": "Reenvíos de puertos",
    "empty": "Aún no hay reenvíos de puertos.",
    "section": {
      "active": "Activos",
      "saved": "Guardados"
    },
    "action": {
      "newForward": "Nuevo reenvío",
      "update": "Actualizar",
      "save": "Guardar"
    },
    "form": {
      "editTitle": "Editar reenvío",
      "newTitle": "Nuevo reenvío",
      "direction": "Dirección",
      "localToRemote": "Local → Remoto",
      "remoteToLocal": "Remoto → Local",
      "label": "Etiqueta",
      "labelOptional": "Etiqueta (opcional)",
      "labelPlaceholder": "Túnel de base de datos",
      "localHost": "Host local",
      "localPort": "Puerto local",
      "remoteHost": "Host remoto",
      "remotePort": "Puerto remoto",
      "autoStart": "Iniciar al conectar"
    },
    "status": {
      "started": "Reenvío iniciado",
      "stopped": "Reenvío detenido",
      "deleted": "Reenvío eliminado",
      "updated": "Reenvío actualizado",
      "saved": "Reenvío guardado"
    },
    "error": {
      "loadFailed": "No se pudieron cargar los reenvíos",
      "startFailed": "No se pudo iniciar el reenvío",
      "stopFailed": "No se pudo detener el reenvío",
      "deleteFailed": "No se pudo eliminar el reenvío",
      "remoteHostRequired": "El host remoto es obligatorio",
      "localPortInvalid": "El puerto local debe estar entre 1 y 65535",
      "remotePortInvalid": "El puerto remoto debe estar entre 1 y 65535"
    }
  },
  "editor": {
    "unsaved": "Cambios sin guardar",
    "fileTooLarge": "Archivo demasiado grande",
    "fileTooLargeDesc": "Este archivo es demasiado grande para abrirlo en el editor.",
    "action": {
      "save": "Guardar",
      "saving": "Guardando…"
    },
    "error": {
      "saveFailed": "No se pudo guardar: {message}"
    }
  }
};

export default es;
