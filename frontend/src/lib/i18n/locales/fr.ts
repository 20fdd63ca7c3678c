// French texts of the interface. Keys it lacks show in English.
const fr = {
  "common": {
    "cancel": "Annuler",
    "save": "Enregistrer",
    "saving": "Enregistrement…",
    "loading": "Chargement…",
    "add": "Ajouter",
    "refresh": "Actualiser",
    "optional": "facultatif",
    "selectAll": "Tout sélectionner",
    "deselectAll": "Tout désélectionner",
    "browse": "Parcourir",
    "ok": "OK",
    "stop": "Arrêter",
    "start": "Démarrer",
    "up": "Remonter",
    "close": "Fermer",
    "edit": "Modifier",
    "delete": "Supprimer",
    "confirm": "Confirmer"
  },
  "welcome": {
    "title": "KelvorSSH",
    "subtitle": "conçu pour les développeurs qui vont vite",
    "action": {
      "browseHosts": "Parcourir les hôtes"
    }
  },
  "sidebar": {
    "nav": {
      "home": "Accueil",
      "shortcodes": "Raccourcis",
      "settings": "Paramètres",
      "hosts": "Hôtes"
    },
    "panel": {
      "hostsHeading": "Hôtes",
      "collapseAll": "Replier tous les groupes",
      "expandAll": "Déplier tous les groupes",
      "importHosts": "Importer des hôtes depuis un fichier",
      "exportHosts": "Exporter les hôtes vers un fichier",
      "newHost": "Nouvel hôte"
    },
    "import": {
      "success": "{count, plural, one {# hôte importé} other {# hôtes importés}}",
      "failed": "Échec de l’importation"
    }
  },
  "statusBar": {
    "connected": "{count, plural, =0 {0 connecté} one {# connecté} other {# connectés}}"
  },
  "hostForm": {
    "editTitle": "Modifier l’hôte",
    "newTitle": "Nouvel hôte",
    "field": {
      "name": "Nom",
      "hostIp": "Hôte / IP",
      "port": "Port",
      "username": "Nom d’utilisateur",
      "authentication": "Authentification",
      "password": "Mot de passe",
      "privateKeyFile": "Fichier de clé privée",
      "keyPassphrase": "Phrase secrète de la clé",
      "certFile": "Fichier de certificat",
      "group": "Groupe",
      "color": "Couleur"
    },
    "authType": {
      "password": "Mot de passe",
      "sshKey": "Clé SSH",
      "sshAgent": "Agent SSH",
      "certificate": "Certificat"
    },
    "agentHint": "Utilise l’agent SSH en cours d’exécution (SSH_AUTH_SOCK).",
    "test": {
      "success": "Connexion réussie !"
    },
    "action": {
      "testConnection": "Tester la connexion",
      "testing": "Test en cours…"
    }
  },
  "hostList": {
    "search": {
      "placeholder": "Rechercher des hôtes…"
    },
    "action": {
      "cancelSelection": "Annuler la sélection",
      "more": "Plus",
      "selectHosts": "Sélectionner des hôtes"
    },
    "empty": {
      "noHosts": "Aucun hôte pour l’instant. Cliquez sur + pour en ajouter un.",
      "noMatches": "Aucun hôte correspondant."
    },
    "bulk": {
      "selected": "{count, plural, one {# sélectionné} other {# sélectionnés}}",
      "confirmDelete": "Confirmer la suppression",
      "delete": "{count, plural, one {Supprimer #} other {Supprimer #}}"
    },
    "menu": {
      "newTerminal": "Nouveau terminal",
      "openSFTP": "Ouvrir SFTP",
      "portForwards": "Redirections de ports",
      "disconnect": "Déconnecter",
      "connect": "Connecter",
      "edit": "Modifier",
      "export": "Exporter",
      "select": "Sélectionner",
      "delete": "Supprimer",
      "lock": "Verrouiller",
      "unlock": "Déverrouiller"
    }
  },
  "trustModal": {
    "title": "Hôte inconnu",
    "subtitle": "L’authenticité de <b>{hostname}</b> ne peut pas être établie.",
    "fingerprintLabel": "Empreinte de l’hôte (SHA-256)",
    "body": "Voulez-vous vraiment poursuivre la connexion ? Cette empreinte sera enregistrée dans vos hôtes connus.",
    "action": {
      "trustAndConnect": "Faire confiance et se connecter"
    }
  },
  "exportModal": {
    "title": "Exporter les hôtes SSH",
    "selectionCount": "{selected} sur {total} {total, plural, one {hôte sélectionné} other {hôtes sélectionnés}}",
    "empty": "Aucun hôte exportable trouvé.",
    "includeSecrets": {
      "label": "Inclure les mots de passe et phrases secrètes",
      "warning": "Attention : les identifiants seront stockés en clair dans le fichier d’export. Conservez ce fichier en lieu sûr."
    },
    "action": {
      "export": "Exporter"
    }
  },
  "settings": {
    "title": "Paramètres",
    "section": {
      "general": "Général",
      "editor": "Éditeur",
      "terminal": "Terminal",
      "clipboard": "Presse-papiers",
      "sound": "Son",
      "startup": "Démarrage",
      "privacy": "Confidentialité et sécurité",
      "integrations": "Intégrations"
    },
    "general": {
      "theme": "Thème",
      "language": "Langue",
      "fontSize": "Taille de police"
    },
    "theme": {
      "dark": "Sombre",
      "light": "Clair"
    },
    "editor": {
      "colorScheme": "Jeu de couleurs",
      "keyBindings": "Raccourcis clavier",
      "keymap": {
        "default": "Par défaut"
      }
    },
    "terminal": {
      "fontSize": "Taille de police"
    },
    "transfers": {
      "connections": "Connexions par transfert volumineux",
      "connectionsHint": "Plus de connexions peuvent être plus rapides sur les réseaux rapides ; chacune se connecte à nouveau."
    },
    "clipboard": {
      "copyOnSelect": "Copier à la sélection",
      "copyWithFormatting": "Copier avec la mise en forme",
      "bracketedPaste": "Collage encadré",
      "bracketedPasteHint": "(nécessite la prise en charge du shell)",
      "bracketedPasteDesc": "Empêche l’exécution accidentelle des commandes collées",
      "warnMultiLine": "Avertir lors d’un collage multiligne",
      "warnMultiLineDesc": "Demander une confirmation lors du collage de plusieurs lignes",
      "trimOnCopy": "Supprimer les espaces et sauts de ligne",
      "trimOnCopyDesc": "Retirer les espaces et sauts de ligne autour du texte copié"
    },
    "sound": {
      "termBell": "Sonnerie du terminal",
      "bell": {
        "off": "Désactivée",
        "visual": "Visuelle",
        "audible": "Sonore"
      }
    },
    "startup": {
      "autoOpenTerminal": "Ouvrir un terminal au démarrage",
      "restoreTabsOnStart": "Restaurer les onglets de terminal au démarrage"
    },
    "privacy": {
      "secureMode": "Mode sécurisé",
      "secureModeDesc": "Flouter la fenêtre lorsqu’elle est verrouillée",
      "inactivityTimeout": "Délai d’inactivité",
      "timeout": {
        "never": "Jamais",
        "30s": "30 secondes",
        "1m": "1 minute",
        "2m": "2 minutes",
        "5m": "5 minutes",
        "10m": "10 minutes",
        "30m": "30 minutes"
      },
      "passwordMismatch": "Les mots de passe ne correspondent pas",
      "passwordSaveFailed": "Impossible d’enregistrer le mot de passe",
      "lockOnFocusLoss": "Verrouiller à la perte du focus",
      "lockOnFocusLossDesc": "Verrouiller lorsque l’application n’est plus la fenêtre active",
      "setUnlockPassword": "Définir un mot de passe de déverrouillage",
      "changeUnlockPassword": "Changer le mot de passe de déverrouillage",
      "newPasswordPlaceholder": "Nouveau mot de passe",
      "confirmPasswordPlaceholder": "Confirmer le mot de passe",
      "passwordSaved": "Mot de passe enregistré",
      "savePassword": "Enregistrer le mot de passe",
      "clearPassword": "Effacer le mot de passe"
    },
    "integrations": {
      "shareWithKelvorDB": "Partager avec KelvorDB",
      "shareWithKelvorDBDesc": "Autoriser KelvorDB à importer vos hôtes SSH lors de la création de connexions tunnelisées"
    }
  },
  "shortcodes": {
    "title": "Raccourcis",
    "subtitle": "tapez #déclencheur dans n’importe quel terminal puis appuyez sur Entrée",
    "empty": "Aucun raccourci pour l’instant.",
    "form": {
      "triggerPlaceholder": "déclencheur",
      "descriptionPlaceholder": "description (facultative)",
      "commandPlaceholder": "commande à exécuter"
    },
    "column": {
      "trigger": "Déclencheur",
      "description": "Description",
      "command": "Commande"
    },
    "action": {
      "edit": "Modifier le raccourci"
    },
    "error": {
      "triggerRequired": "Le déclencheur est obligatoire",
      "commandRequired": "La commande est obligatoire",
      "saveFailed": "Échec de l’enregistrement"
    }
  },
  "sftp": {
    "pane": {
      "local": "Local",
      "remote": "Distant"
    },
    "column": {
      "name": "Nom",
      "size": "Taille",
      "modified": "Modifié",
      "permissions": "Permissions"
    },
    "action": {
      "upload": "Envoyer",
      "uploadBtn": "Envoyer la sélection",
      "download": "Télécharger",
      "downloadBtn": "Télécharger la sélection",
      "newFolder": "Nouveau dossier",
      "newFile": "Nouveau fichier"
    },
    "status": {
      "transferring": "Transfert de {name}…"
    },
    "modal": {
      "rename": "Renommer",
      "newName": "Nouveau nom",
      "newFolder": "Nouveau dossier",
      "folderName": "Nom du dossier",
      "newFile": "Nouveau fichier",
      "fileName": "Nom du fichier"
    },
    "confirm": {
      "delete": "Supprimer {name} ?"
    },
    "error": {
      "uploadFailed": "Échec de l’envoi : {message}",
      "downloadFailed": "Échec du téléchargement : {message}",
      "deleteFailed": "Échec de la suppression : {message}",
      "renameFailed": "Échec du renommage : {message}",
      "failed": "Échec de l’opération : {message}"
    },
    "context": {
      "uploadToRemote": "Envoyer vers le serveur",
      "downloadToLocal": "Télécharger en local",
      "openInEditor": "Ouvrir dans l’éditeur",
      "chmod": "Modifier les permissions",
      "chown": "Modifier le propriétaire",
      "rename": "Renommer",
      "delete": "Supprimer"
    }
  },
  "chmodModal": {
    "titleChmod": "Modifier les permissions",
    "titleChown": "Modifier le propriétaire",
    "warning": "Ceci modifie les permissions de l’élément sélectionné.",
    "warningRecursive": "Ceci modifie aussi chaque élément du dossier.",
    "octalMode": "Mode octal",
    "octalError": "Saisissez trois ou quatre chiffres octaux",
    "uid": "ID utilisateur",
    "gid": "ID de groupe",
    "applyRecursively": "Appliquer récursivement",
    "allNestedContents": "Tout le contenu imbriqué",
    "applyTo": "Appliquer à",
    "applyToOptions": {
      "all": "Fichiers et dossiers",
      "filesOnly": "Fichiers uniquement",
      "dirsOnly": "Dossiers uniquement"
    },
    "error": {
      "invalidOctal": "Mode octal invalide",
      "invalidUidGid": "ID utilisateur ou de groupe invalide"
    },
    "action": {
      "apply": "Appliquer",
      "applying": "Application…"
    }
  },
  "forward": {
    "title": "Redirections de ports",
    "empty": "Aucune redirection de port pour l’instant.",
    "section": {
      "active": "Actives",
      "saved": "Enregistrées"
    },
    "action": {
      "newForward": "Nouvelle redirection",
      "update": "Mettre à jour",
      "save": "Enregistrer"
    },
    "form": {
      "editTitle": "Modifier la redirection",
      "newTitle": "Nouvelle redirection",
      "direction": "Sens",
      "localToRemote": "Local → Distant",
      "remoteToLocal": "Distant → Local",
      "label": "Libellé",
      "labelOptional": "Libellé (facultatif)",
      "labelPlaceholder": "Tunnel base de données",
      "localHost": "Hôte local",
      "localPort": "Port local",
      "remoteHost": "Hôte distant",
      "remotePort": "Port distant",
      "autoStart": "Démarrer à la connexion"
    },
    "status": {
      "started": "Redirection démarrée",
      "stopped": "Redirection arrêtée",
      "deleted": "Redirection supprimée",
      "updated": "Redirection mise à jour",
      "saved": "Redirection enregistrée"
    },
    "error": {
      "loadFailed": "Impossible de charger les redirections",
      "startFailed": "Impossible de démarrer la redirection",
      "stopFailed": "Impossible d’arrêter la redirection",
      "deleteFailed": "Impossible de supprimer la redirection",
      "remoteHostRequired": "L’hôte distant est obligatoire",
      "localPortInvalid": "Le port local doit être compris entre 1 et 65535",
      "remotePortInvalid": "Le port distant doit être compris entre 1 et 65535"
    }
  },
  "editor": {
    "unsaved": "Modifications non enregistrées",
    "fileTooLarge": "Fichier trop volumineux",
    "fileTooLargeDesc": "Ce fichier est trop volumineux pour être ouvert dans l’éditeur.",
    "action": {
      "save": "Enregistrer",
      "saving": "Enregistrement…"
    },
    "error": {
      "saveFailed": "Échec de l’enregistrement : {message}"
    }
  }
};

export default fr;
