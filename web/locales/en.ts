import type { LocaleType } from "./cn";

// Typed as the full Chinese shape, so a key missing here or added only here
// fails the type check. An empty text deliberately hides the label in English.
const en: LocaleType = {
  Error: {
    Unauthorized: "no auth",
  },
  Auth: {
    Title: "Sign in",
    Tips: "Sign in to keep your chats, agents and knowledge bases in the cloud",
    SubTips: "No account yet? Register one",
    Input: "Enter your user name and password",
    Register: "Register",
    Login: "Log in",
    UserName: "User name",
    Password: "Password",
    Confirm: "Confirm",
    Later: "Later",
    Logout: "Log out",
  },
  ChatItem: {
    ChatItemCount: (count: number) => `${count} ${count === 1 ? "message" : "messages"}`,
  },
  Chat: {
    SubTitle: (count: number) => `${count} ${count === 1 ? "message" : "messages"}`,
    PushTalk: "",
    EditMessage: {
      Title: "Edit All Messages",
      Topic: {
        Title: "Topic",
        SubTitle: "Change the current topic",
      },
    },
    Actions: {
      ChatList: "Go to Chat List",
      CompressedHistory: "Compressed History Memory",
      Export: "Export All Messages",
      Copy: "Copy",
      Stop: "Stop",
      Retry: "Retry",
      Pin: "Pin",
      PinToastContent: "Pinned 1 message to the preset prompts",
      PinToastAction: "View",
      Delete: "Delete",
      Edit: "Edit",
    },
    Commands: {
      new: "Start a new chat",
      newm: "Start a new chat with an agent",
      next: "Next chat",
      prev: "Previous chat",
      clear: "Clear context",
      del: "Delete chat",
    },
    InputActions: {
      Stop: "Stop",
      ToBottom: "To Latest",
      Theme: {
        auto: "System",
        light: "Light",
        dark: "Dark",
      },
      Prompt: "Prompts",
      Masks: "Agents",
      Clear: "Clear Context",
      Settings: "Chat Settings",
      UploadImage: "Upload Images",
      Speech: "",
      TTS: "",
    },
    Rename: "Rename Chat",
    Typing: "Typing…",
    Input: (submitKey: string) =>
      `Ask anything, ${submitKey} to send` +
      (submitKey === "Enter" ? ", Shift + Enter for a new line" : ""),
    Send: "Send",
    Config: {
      Reset: "Clear Memory",
      SaveAs: "Save as Agent",
    },
    IsContext: "Preset Prompt",
  },
  Export: {
    Title: "Export Messages",
    Copy: "Copy All",
    Download: "Download",
    ShareGPT: "Share to the Square",
    ShareMobile: "Share to Mobile",
    MessageFromYou: "User",
    MessageFromChatGPT: "Assistant",
    Format: {
      Title: "Export Format",
      SubTitle: "Markdown text or a PNG image",
    },
    IncludeContext: {
      Title: "Include Agent Context",
      SubTitle: "Export the agent's preset prompts with the messages",
    },
    Steps: {
      Select: "Select",
      Preview: "Preview",
    },
    Image: {
      Toast: "Capturing Image...",
      Modal: "Long press or right click to save the image",
    },
  },
  Select: {
    Search: "Search Messages",
    All: "Select All",
    Latest: "Select Latest",
    Clear: "Clear Selection",
  },
  Memory: {
    Title: "Memory Prompt",
    EmptyContent: "Nothing to summarise yet.",
    Send: "Compress the chat history and send it as context",
    Copy: "Copy Memory",
    Reset: "Clear Memory",
    ResetConfirm: "Clear the history summary?",
  },
  Home: {
    NewChat: "New Chat",
    DeleteChat: "Delete the selected conversation?",
    DeleteToast: "Chat deleted",
    Revert: "Undo",
  },
  Settings: {
    Title: "Settings",
    SubTitle: "All Settings",
    Danger: {
      Reset: {
        Title: "Reset All Settings",
        SubTitle: "Restore every setting to its default value",
        Action: "Reset",
        Confirm: "Reset all settings to default?",
      },
      Clear: {
        Title: "Clear All Data",
        SubTitle: "Clear all chats and settings",
        Action: "Clear",
        Confirm: "Clear all chats and settings?",
      },
    },
    Lang: {
      Name: "Language",
      All: "All Languages",
    },
    User: {
      Title: "User",
    },
    Avatar: "Avatar",
    FontSize: {
      Title: "Font Size",
      SubTitle: "Font size of the chat content",
    },
    InjectSystemPrompts: {
      Title: "Inject System Prompts",
      SubTitle: "Put a system prompt in front of every request",
    },
    InputTemplate: {
      Title: "Input Template",
      SubTitle: "Your newest message is filled into this template",
    },
    Update: {
      Version: (version: string) => `Version: ${version}`,
      IsLatest: "Latest version",
      CheckUpdate: "Check Update",
      IsChecking: "Checking for updates…",
      FoundUpdate: (version: string) => `Found new version: ${version}`,
      GoToUpdate: "Update",
    },
    SendKey: "Send Key",
    Theme: "Theme",
    TightBorder: "Tight Border",
    SendPreviewBubble: {
      Title: "Send Preview Bubble",
      SubTitle: "Preview Markdown in a bubble",
    },
    AutoGenerateTitle: {
      Title: "Auto Generate Title",
      SubTitle: "Generate a suitable title from the conversation",
    },
    ShowSave: {
      Title: "Saved Conversations",
      SubTitle: "Show the list of saved conversations",
    },
    Agents: {
      Title: "My Agents",
      SubTitle: "Show your own agents and add new ones",
    },
    Knowledge: {
      Title: "My Knowledge Bases",
      SubTitle: "Show your knowledge bases and add documents to them",
    },
    Sync: {
      CloudState: "Cloud Data",
      NotSyncYet: "Not synchronised yet",
      Success: "Synchronised",
      Fail: "Synchronisation failed",
      Config: {
        Modal: {
          Title: "Configure Sync",
          Check: "Check Connection",
        },
        SyncType: {
          Title: "Sync Type",
          SubTitle: "Choose a sync server",
        },
        Proxy: {
          Title: "Enable Proxy",
          SubTitle: "Enable a proxy when syncing in a browser to avoid cross-origin limits",
        },
        ProxyUrl: {
          Title: "Proxy URL",
          SubTitle: "Only for the built-in cross-origin proxy",
        },
        WebDav: {
          Endpoint: "WebDAV Endpoint",
          UserName: "User Name",
          Password: "Password",
        },
        UpStash: {
          Endpoint: "UpStash Redis REST URL",
          UserName: "Backup Name",
          Password: "UpStash Redis REST Token",
        },
      },
      LocalState: "Local Data",
      Overview: (overview: { chat: number; message: number; prompt: number; mask: number }) =>
        `${overview.chat} chats, ${overview.message} messages, ${overview.prompt} prompts, ${overview.mask} agents`,
      ImportFailed: "Import failed",
    },
    Mask: {
      Splash: {
        Title: "Agent Splash Screen",
        SubTitle: "Show the agent picker before starting a new chat",
      },
      Builtin: {
        Title: "Hide Built-in Agents",
        SubTitle: "Hide built-in agents in every agent list",
      },
    },
    Prompt: {
      Disable: {
        Title: "Disable Prompt Completion",
        SubTitle: "Type / at the start of the input to trigger completion",
      },
      List: "Prompt List",
      ListCount: (builtin: number, custom: number) => `${builtin} built-in, ${custom} user-defined`,
      Edit: "Edit",
      Modal: {
        Title: "Prompt List",
        Add: "Add One",
        Search: "Search Prompts",
      },
      EditModal: {
        Title: "Edit Prompt",
      },
    },
    HistoryCount: {
      Title: "Attached Messages Count",
      SubTitle: "Number of recent messages sent with each request",
    },
    CompressThreshold: {
      Title: "History Compression Threshold",
      SubTitle: "Uncompressed history longer than this is summarised",
    },
    Usage: {
      Title: "Account Balance",
      SubTitle: (used: number, total: number) => `Used this month: $${used}, subscription: $${total}`,
      IsChecking: "Checking…",
      Check: "Check",
      NoAccess: "Enter an API key or access code to check the balance",
    },
    Access: {
      AccessCode: {
        Title: "Access Code",
        SubTitle: "The service requires an access code",
        Placeholder: "Enter the access code",
      },
      CustomEndpoint: {
        Title: "Custom Endpoint",
        SubTitle: "Use your own model service address and key",
      },
      Provider: {
        Title: "Model Provider",
        SubTitle: "Select a provider",
      },
      OpenAI: {
        ApiKey: {
          Title: "API Key",
          SubTitle: "Use your own OpenAI key instead of an access code",
          Placeholder: "OpenAI API Key",
        },
        Endpoint: {
          Title: "Endpoint",
          SubTitle: "Any address other than the default must include http(s)://",
        },
      },
      Azure: {
        ApiKey: {
          Title: "API Key",
          SubTitle: "Use your own Azure key instead of an access code",
          Placeholder: "Azure API Key",
        },
        Endpoint: {
          Title: "Endpoint",
          SubTitle: "Example: ",
        },
        ApiVerion: {
          Title: "API Version (azure api version)",
          SubTitle: "Select a specific API version",
        },
      },
      Anthropic: {
        ApiKey: {
          Title: "API Key",
          SubTitle: "Use your own Anthropic key instead of an access code",
          Placeholder: "Anthropic API Key",
        },
        Endpoint: {
          Title: "Endpoint",
          SubTitle: "Example: ",
        },
        ApiVerion: {
          Title: "API Version (claude api version)",
          SubTitle: "Select a specific API version",
        },
      },
      Google: {
        ApiKey: {
          Title: "API Key",
          SubTitle: "Get your API key from Google AI",
          Placeholder: "Enter your Google AI Studio API key",
        },
        Endpoint: {
          Title: "Endpoint",
          SubTitle: "Example: ",
        },
        ApiVersion: {
          Title: "API Version (gemini-pro only)",
          SubTitle: "Select a specific API version",
        },
      },
      CustomModel: {
        Title: "Custom Models",
        SubTitle: "Extra model choices, separated by commas",
      },
    },
    Model: "Model",
    Temperature: {
      Title: "Temperature",
      SubTitle: "A larger value makes the replies more random",
    },
    TopP: {
      Title: "Top P",
      SubTitle: "Like temperature; do not change both together",
    },
    MaxTokens: {
      Title: "Max Tokens",
      SubTitle: "Largest number of tokens in one reply",
    },
    PresencePenalty: {
      Title: "Presence Penalty",
      SubTitle: "A larger value makes new topics more likely",
    },
    FrequencyPenalty: {
      Title: "Frequency Penalty",
      SubTitle: "A larger value makes repeated words less likely",
    },
  },
  Store: {
    DefaultTopic: "New Conversation",
    BotHello: "Hello! How can I assist you today?",
    Error: "Something went wrong, please try again later.",
    Prompt: {
      History: (content: string) => "This is a summary of the chat history as a recap: " + content,
      Topic:
        "Please generate a four to five word title summarizing our conversation without any lead-in, punctuation, quotation marks, periods, symbols, bold text, or additional text. Remove enclosing quotation marks.",
      Summarize:
        "Summarize the discussion briefly in 200 words or less to use as a prompt for future context.",
    },
  },
  Copy: {
    Success: "Copied to clipboard",
    Failed: "Copy failed, please grant permission to access the clipboard",
  },
  Download: {
    Success: "The content has been saved to your folder.",
    Failed: "Download failed.",
  },
  Context: {
    Toast: (count: number) => `${count} preset ${count === 1 ? "prompt" : "prompts"}`,
    Edit: "Chat Settings",
    Add: "Add a Prompt",
    Clear: "Context Cleared",
    Revert: "Restore Context",
  },
  Plugin: {
    Name: "Plugin",
  },
  FineTuned: {
    Sysmessage: "You are an assistant",
  },
  Mask: {
    Name: "Agent",
    Page: {
      Title: "Preset Agents",
      SubTitle: (count: number) => `${count} preset ${count === 1 ? "agent" : "agents"}`,
      Search: "Search Agents",
      Create: "Create",
    },
    Item: {
      Info: (count: number) => `${count} preset ${count === 1 ? "prompt" : "prompts"}`,
      DefaultTitle: "My Assistant",
      Chat: "Chat",
      View: "View",
      Edit: "Edit",
      Delete: "Delete",
      DeleteConfirm: "Confirm to delete?",
    },
    EditModal: {
      Title: (readonly: boolean) => `Edit Agent${readonly ? " (read-only)" : ""}`,
      Confirm: "Done",
      Clone: "Clone Agent",
    },
    Role: {
      System: "System",
      User: "User",
      Assistant: "Assistant",
    },
    Config: {
      Context: "Preset Prompts",
      ContextTip: "",
      Knowledge: "Preset Knowledge",
      KnowledgeTip: "Use a knowledge base of your own",
      Examples: "Example Questions",
      ExamplesTip: "Example questions offered to the user",
      Avatar: "Avatar",
      Name: "Name",
      Sync: {
        Title: "Use Global Config",
        SubTitle: "Use the global model settings in this chat",
        Confirm: "The custom settings of this chat will be overwritten. Use the global settings?",
      },
      HideContext: {
        Title: "Hide Preset Prompts",
        SubTitle: "Do not show the preset prompts in the chat",
      },
      Share: {
        Title: "Share This Agent",
        SubTitle: "Make a direct link to this agent",
        Action: "Copy Link",
      },
    },
    Search: "",
  },
  KnowBase: {
    Name: "Knowledge Base",
    Page: {
      Title: "Knowledge Bases",
      Create: "Create",
    },
    Item: {
      Chat: "Chat",
      View: "View",
      Edit: "Edit",
      Delete: "Delete",
      Rename: "Rename",
      DeleteConfirm: "Delete this knowledge base?",
    },
    Document: {
      Title: "Documents",
      Add: "Add Document",
      Edit: "Edit",
      Delete: "Delete",
      DeleteConfirm: "Delete this document?",
    },
    EditModal: {
      Title: "Edit Knowledge Base",
    },
  },
  NewChat: {
    Return: "Back",
    Skip: "Just Start",
    NotShow: "Never Show Again",
    ConfirmNoShow: "Stop showing this page? You can turn it back on in the settings at any time.",
    Title: "Pick an Agent",
    SubTitle: "Chat with the soul behind the agent",
    More: "See Agents",
  },
  URLCommand: {
    Code: "The link carries an access code. Fill it in?",
    Settings: "The link carries preset settings. Apply them?",
  },
  UI: {
    Confirm: "Confirm",
    Cancel: "Cancel",
    Close: "Close",
    Create: "Create",
    Edit: "Edit",
    Export: "Export",
    Import: "Import",
    Sync: "Sync",
    Config: "Config",
  },
  Exporter: {
    Description: {
      Title: "Only messages after the context was cleared are shown",
    },
    Model: "Model",
    Messages: "Messages",
    Topic: "Topic",
    Time: "Time",
  },
  Inpaint: {
    UploadImage: "Upload Image",
    Pan: "Pan",
    Cancel: "Cancel",
    DecreaseBrushSize: "Decrease Brush Size",
    IncreaseBrushSize: "Increase Brush Size",
    ViewOriginalImage: "View Original Image",
    Undo: "Undo",
    Redo: "Redo",
    Copy: "Copy Result",
    Past: "Paste Image",
    InpaintManual: "Manual Inpainting",
    ToggleHotkeys: "Hotkeys",
    ToggleSettings: "Settings Panel",
    ToggleFileManager: "File Manager",
    Plugin: {
      RemoveBG: "Remove Background",
      animeSeg: "Anime Segmentation",
      RealESRGAN: "Upscale",
      GFPGAN: "Face Restoration",
      InteractiveSeg: "Interactive Segmentation",
      RestoreFormer: "RestoreFormer",
    },
    Settings: {
      Title: "Settings",
      EnableManualInpaint: "Enable Manual Inpainting",
      Model: "Model",
    },
  },
};

export default en;
