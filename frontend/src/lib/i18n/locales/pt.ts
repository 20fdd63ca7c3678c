// Portuguese (Brazil) texts of the interface. Keys it lacks show in English.
const pt = {
  "common": {
    "cancel": "Cancelar",
    "save": "Salvar",
    "saving": "Salvando…",
    "loading": "Carregando…",
    "add": "Adicionar",
    "refresh": "Atualizar",
    "optional": "opcional",
    "selectAll": "Selecionar tudo",
    "deselectAll": "Desmarcar tudo",
    "browse": "Procurar",
    "ok": "OK",
    "stop": "Parar",
    "start": "Iniciar",
    "up": "Subir",
    "close": "Fechar",
    "edit": "Editar",
    "delete": "Excluir",
    "confirm": "Confirmar"
  },
  "welcome": {
    "title": "KelvorSSH",
    "subtitle": "feito para desenvolvedores que trabalham rápido",
    "action": {
      "browseHosts": "Ver hosts"
    }
  },
  "sidebar": {
    "nav": {
      "home": "Início",
      "shortcodes": "Atalhos",
      "settings": "Configurações",
      "hosts": "Hosts"
    },
    "panel": {
      "hostsHeading": "Hosts",
      "collapseAll": "Recolher todos os grupos",
      "expandAll": "Expandir todos os grupos",
      "importHosts": "Importar hosts de um arquivo",
      "exportHosts": "Exportar hosts para um arquivo",
      "newHost": "Novo host"
    },
    "import": {
      "success": "{count, plural, one {# host importado} other {# hosts importados}}",
      "failed": "Falha na importação"
    }
  },
  "statusBar": {
    "connected": "{count, plural, =0 {0 conectados} one {# conectado} other {# conectados}}"
  },
  "hostForm": {
    "editTitle": "Editar host",
    "newTitle": "Novo host",
    "field": {
      "name": "Nome",
      "hostIp": "Host / IP",
      "port": "Porta",
      "username": "Usuário",
      "authentication": "Autenticação",
      "password": "Senha",
      "privateKeyFile": "Arquivo de chave privada",
      "keyPassphrase": "Senha da chave",
      "certFile": "Arquivo de certificado",
      "group": "Grupo",
      "color": "Cor"
    },
    "authType": {
      "password": "Senha",
      "sshKey": "Chave SSH",
      "sshAgent": "Agente SSH",
      "certificate": "Certificado"
    },
    "agentHint": "Usa o agente SSH em execução (SSH_AUTH_SOCK).",
    "test": {
      "success": "Conexão bem-sucedida!"
    },
    "action": {
      "testConnection": "Testar conexão",
      "testing": "Testando…"
    }
  },
  "hostList": {
    "search": {
      "placeholder": "Pesquisar hosts…"
    },
    "action": {
      "cancelSelection": "Cancelar seleção",
      "more": "Mais",
      "selectHosts": "Selecionar hosts"
    },
    "empty": {
      "noHosts": "Nenhum host ainda. Clique em + para adicionar um.",
      "noMatches": "Nenhum host corresponde."
    },
    "bulk": {
      "selected": "{count, plural, one {# selecionado} other {# selecionados}}",
      "confirmDelete": "Confirmar exclusão",
      "delete": "{count, plural, one {Excluir #} other {Excluir #}}"
    },
    "menu": {
      "newTerminal": "Novo terminal",
      "openSFTP": "Abrir SFTP",
      "portForwards": "Redirecionamentos de porta",
      "disconnect": "Desconectar",
      "connect": "Conectar",
      "edit": "Editar",
      "export": "Exportar",
      "select": "Selecionar",
      "delete": "Excluir",
      "lock": "Bloquear",
      "unlock": "Desbloquear"
    }
  },
  "trustModal": {
    "title": "Host desconhecido",
    "subtitle": "Não é possível confirmar a autenticidade de <b>{hostname}</b>.",
    "fingerprintLabel": "Impressão digital do host (SHA-256)",
    "body": "Tem certeza de que deseja continuar a conexão? Esta impressão digital será salva nos seus hosts conhecidos.",
    "action": {
      "trustAndConnect": "Confiar e conectar"
    }
  },
  "exportModal": {
    "title": "Exportar hosts SSH",
    "selectionCount": "{selected} de {total} {total, plural, one {host selecionado} other {hosts selecionados}}",
    "empty": "Nenhum host exportável encontrado.",
    "includeSecrets": {
      "label": "Incluir senhas e senhas de chave",
      "warning": "Atenção: as credenciais serão gravadas em texto simples no arquivo exportado. Mantenha o arquivo em segurança."
    },
    "action": {
      "export": "Exportar"
    }
  },
  "settings": {
    "title": "Configurações",
    "section": {
      "general": "Geral",
      "editor": "Editor",
      "terminal": "Terminal",
      "clipboard": "Área de transferência",
      "sound": "Som",
      "startup": "Inicialização",
      "privacy": "Privacidade e segurança",
      "integrations": "Integrações"
    },
    "general": {
      "theme": "Tema",
      "language": "Idioma",
      "fontSize": "Tamanho da fonte"
    },
    "theme": {
      "dark": "Escuro",
      "light": "Claro"
    },
    "editor": {
      "colorScheme": "Esquema de cores",
      "keyBindings": "Atalhos de teclado",
      "keymap": {
        "default": "Padrão"
      }
    },
    "terminal": {
      "fontSize": "Tamanho da fonte"
    },
    "transfers": {
      "connections": "Conexões por transferência grande",
      "connectionsHint": "Mais conexões podem ser mais rápidas em redes rápidas; cada uma faz login novamente."
    },
    "clipboard": {
      "copyOnSelect": "Copiar ao selecionar",
      "copyWithFormatting": "Copiar com formatação",
      "bracketedPaste": "Colagem delimitada",
      "bracketedPasteHint": "(requer suporte do shell)",
      "bracketedPasteDesc": "Evita a execução acidental de comandos colados",
      "warnMultiLine": "Avisar ao colar várias linhas",
      "warnMultiLineDesc": "Pedir confirmação ao colar várias linhas",
      "trimOnCopy": "Remover espaços e quebras de linha",
      "trimOnCopyDesc": "Remove espaços e quebras de linha ao redor do texto copiado"
    },
    "sound": {
      "termBell": "Campainha do terminal",
      "bell": {
        "off": "Desligada",
        "visual": "Visual",
        "audible": "Sonora"
      }
    },
    "startup": {
      "autoOpenTerminal": "Abrir um terminal ao iniciar o app",
      "restoreTabsOnStart": "Restaurar abas de terminal ao iniciar"
    },
    "privacy": {
      "secureMode": "Modo seguro",
      "secureModeDesc": "Desfocar a janela quando bloqueada",
      "inactivityTimeout": "Tempo de inatividade",
      "timeout": {
        "never": "Nunca",
        "30s": "30 segundos",
        "1m": "1 minuto",
        "2m": "2 minutos",
        "5m": "5 minutos",
        "10m": "10 minutos",
        "30m": "30 minutos"
      },
      "passwordMismatch": "As senhas não coincidem",
      "passwordSaveFailed": "Falha ao salvar a senha",
      "lockOnFocusLoss": "Bloquear ao perder o foco",
      "lockOnFocusLossDesc": "Bloquear quando o app deixar de ser a janela ativa",
      "setUnlockPassword": "Definir senha de desbloqueio",
      "changeUnlockPassword": "Alterar senha de desbloqueio",
      "newPasswordPlaceholder": "Nova senha",
      "confirmPasswordPlaceholder": "Confirmar senha",
      "passwordSaved": "Senha salva",
      "savePassword": "Salvar senha",
      "clearPassword": "Remover senha"
    },
    "integrations": {
      "shareWithKelvorDB": "Compartilhar com o KelvorDB",
      "shareWithKelvorDBDesc": "Permitir que o KelvorDB importe seus hosts SSH ao criar conexões por túnel"
    }
  },
  "shortcodes": {
    "title": "Atalhos",
    "subtitle": "digite #gatilho em qualquer terminal e pressione Enter",
    "empty": "Nenhum atalho ainda.",
    "form": {
      "triggerPlaceholder": "gatilho",
      "descriptionPlaceholder": "descrição (opcional)",
      "commandPlaceholder": "comando a executar"
    },
    "column": {
      "trigger": "Gatilho",
      "description": "Descrição",
      "command": "Comando"
    },
    "action": {
      "edit": "Editar atalho"
    },
    "error": {
      "triggerRequired": "O gatilho é obrigatório",
      "commandRequired": "O comando é obrigatório",
      "saveFailed": "Falha ao salvar"
    }
  },
  "sftp": {
    "pane": {
      "local": "Local",
      "remote": "Remoto"
    },
    "column": {
      "name": "Nome",
      "size": "Tamanho",
      "modified": "Modificado",
      "permissions": "Permissões"
    },
    "action": {
      "upload": "Enviar",
      "uploadBtn": "Enviar selecionados",
      "download": "Baixar",
      "downloadBtn": "Baixar selecionados",
      "newFolder": "Nova pasta",
      "newFile": "Novo arquivo"
    },
    "status": {
      "transferring": "Transferindo {name}…"
    },
    "modal": {
      "rename": "Renomear",
      "newName": "Novo nome",
      "newFolder": "Nova pasta",
      "folderName": "Nome da pasta",
      "newFile": "Novo arquivo",
      "fileName": "Nome do arquivo"
    },
    "confirm": {
      "delete": "Excluir {name}?"
    },
    "error": {
      "uploadFailed": "Falha no envio: {message}",
      "downloadFailed": "Falha no download: {message}",
      "deleteFailed": "Falha ao excluir: {message}",
      "renameFailed": "Falha ao renomear: {message}",
      "failed": "A operação falhou: {message}"
    },
    "context": {
      "uploadToRemote": "Enviar para o servidor",
      "downloadToLocal": "Baixar para o local",
      "openInEditor": "Abrir no editor",
      "chmod": "Alterar permissões",
      "chown": "Alterar proprietário",
      "rename": "Renomear",
      "delete": "Excluir"
    }
  },
  "chmodModal": {
    "titleChmod": "Alterar permissões",
    "titleChown": "Alterar proprietário",
    "warning": "Isto altera as permissões do item selecionado.",
    "warningRecursive": "Isto também altera todos os itens dentro da pasta.",
    "octalMode": "Modo octal",
    "octalError": "Digite três ou quatro dígitos octais",
    "uid": "ID do usuário",
    "gid": "ID do grupo",
    "applyRecursively": "Aplicar recursivamente",
    "allNestedContents": "Todo o conteúdo aninhado",
    "applyTo": "Aplicar a",
    "applyToOptions": {
      "all": "Arquivos e pastas",
      "filesOnly": "Somente arquivos",
      "dirsOnly": "Somente pastas"
    },
    "error": {
      "invalidOctal": "Modo octal inválido",
      "invalidUidGid": "ID de usuário ou grupo inválido"
    },
    "action": {
      "apply": "Aplicar",
      "applying": "Aplicando…"
    }
  },
  "forward": {
    "title": "Redirecionamentos de porta",
    "empty": "Nenhum redirecionamento de porta ainda.",
    "section": {
      "active": "Ativos",
      "saved": "Salvos"
    },
    "action": {
      "newForward": "Novo redirecionamento",
      "update": "Atualizar",
      "save": "Salvar"
    },
    "form": {
      "editTitle": "Editar redirecionamento",
      "newTitle": "Novo redirecionamento",
      "direction": "Direção",
      "localToRemote": "Local → Remoto",
      "remoteToLocal": "Remoto → Local",
      "label": "Rótulo",
      "labelOptional": "Rótulo (opcional)",
      "labelPlaceholder": "Túnel do banco de dados",
      "localHost": "Host local",
      "localPort": "Porta local",
      "remoteHost": "Host remoto",
      "remotePort": "Porta remota",
      "autoStart": "Iniciar ao conectar"
    },
    "status": {
      "started": "Redirecionamento iniciado",
      "stopped": "Redirecionamento parado",
      "deleted": "Redirecionamento excluído",
      "updated": "Redirecionamento atualizado",
      "saved": "Redirecionamento salvo"
    },
    "error": {
      "loadFailed": "Falha ao carregar os redirecionamentos",
      "startFailed": "Falha ao iniciar o redirecionamento",
      "stopFailed": "Falha ao parar o redirecionamento",
      "deleteFailed": "Falha ao excluir o redirecionamento",
      "remoteHostRequired": "O host remoto é obrigatório",
      "localPortInvalid": "A porta local deve estar entre 1 e 65535",
      "remotePortInvalid": "A porta remota deve estar entre 1 e 65535"
    }
  },
  "editor": {
    "unsaved": "Alterações não salvas",
    "fileTooLarge": "Arquivo muito grande",
    "fileTooLargeDesc": "Este arquivo é grande demais para ser aberto no editor.",
    "action": {
      "save": "Salvar",
      "saving": "Salvando…"
    },
    "error": {
      "saveFailed": "Falha ao salvar: {message}"
    }
  }
};

export default pt;
