// The Chinese table is the base: every other language overlays it key by key.
// Texts that other screens quote verbatim (toasts, titles, prompts sent to the model)
// must stay exactly as they are here.
const cn = {
  Error: {
    Unauthorized: "未认证",
  },
  Auth: {
    Title: "账号登录",
    Tips: "登录后，你的会话、助理和知识库会保存在云端",
    SubTips: "还没有账号？注册一个吧",
    Input: "请输入用户名和密码",
    Register: "注册",
    Login: "登录",
    UserName: "用户名",
    Password: "密码",
    Confirm: "确认",
    Later: "稍后再说",
    Logout: "登出",
  },
  ChatItem: {
    ChatItemCount: (count: number) => `${count} 条对话`,
  },
  Chat: {
    SubTitle: (count: number) => `共 ${count} 条对话`,
    PushTalk: "按住说话",
    EditMessage: {
      Title: "编辑消息记录",
      Topic: {
        Title: "聊天主题",
        SubTitle: "更改当前聊天主题",
      },
    },
    Actions: {
      ChatList: "查看消息列表",
      CompressedHistory: "查看压缩后的历史摘要",
      Export: "导出聊天记录",
      Copy: "复制",
      Stop: "停止",
      Retry: "重试",
      Pin: "固定",
      PinToastContent: "已将 1 条对话固定至预设提示词",
      PinToastAction: "查看",
      Delete: "删除",
      Edit: "编辑",
    },
    Commands: {
      new: "新建聊天",
      newm: "从助理新建聊天",
      next: "下一个聊天",
      prev: "上一个聊天",
      clear: "清除上下文",
      del: "删除聊天",
    },
    InputActions: {
      Stop: "停止响应",
      ToBottom: "滚到最新",
      Theme: {
        auto: "系统",
        light: "明亮",
        dark: "黑暗",
      },
      Prompt: "快捷指令",
      Masks: "所有助理",
      Clear: "清除上下文",
      Settings: "对话设置",
      UploadImage: "上传图片",
      Speech: "语音输入",
      TTS: "语音朗读",
    },
    Rename: "重命名对话",
    Typing: "正在输入…",
    Input: (submitKey: string) =>
      `你想问点什么？${submitKey} 发送` + (submitKey === "Enter" ? "，Shift + Enter 换行" : ""),
    Send: "发送",
    Config: {
      Reset: "清除记忆",
      SaveAs: "存为助理",
    },
    IsContext: "预设提示",
  },
  Export: {
    Title: "分享聊天记录",
    Copy: "全部复制",
    Download: "下载文件",
    ShareGPT: "分享到广场",
    ShareMobile: "分享到手机",
    MessageFromYou: "用户",
    MessageFromChatGPT: "助理",
    Format: {
      Title: "导出格式",
      SubTitle: "可以导出 Markdown 文本或者 PNG 图片",
    },
    IncludeContext: {
      Title: "包含助理上下文",
      SubTitle: "是否在导出内容中包含助理的预设提示",
    },
    Steps: {
      Select: "选取",
      Preview: "预览",
    },
    Image: {
      Toast: "正在生成截图",
      Modal: "长按或右键保存图片",
    },
  },
  Select: {
    Search: "搜索消息",
    All: "选取全部",
    Latest: "最近几条",
    Clear: "清除选中",
  },
  Memory: {
    Title: "历史摘要",
    EmptyContent: "对话内容过短，无需总结",
    Send: "自动压缩聊天记录并作为上下文发送",
    Copy: "复制摘要",
    Reset: "清空摘要",
    ResetConfirm: "确认清空历史摘要？",
  },
  Home: {
    NewChat: "新的对话",
    DeleteChat: "确认删除选中的对话？",
    DeleteToast: "已删除会话",
    Revert: "撤销",
  },
  Settings: {
    Title: "设置",
    SubTitle: "所有设置选项",
    Danger: {
      Reset: {
        Title: "重置所有设置",
        SubTitle: "把所有设置项恢复为默认值",
        Action: "立即重置",
        Confirm: "确认重置所有设置？",
      },
      Clear: {
        Title: "清除所有数据",
        SubTitle: "清除所有聊天记录和设置数据",
        Action: "立即清除",
        Confirm: "确认清除所有聊天记录和设置数据？",
      },
    },
    Lang: {
      // Kept in English in every table so that someone lost in a foreign
      // interface can still find the language setting.
      Name: "Language",
      All: "所有语言",
    },
    User: {
      Title: "用户",
    },
    Avatar: "头像",
    FontSize: {
      Title: "字体大小",
      SubTitle: "聊天内容的字体大小",
    },
    InjectSystemPrompts: {
      Title: "注入系统级提示信息",
      SubTitle: "在每次请求的消息列表开头添加一条系统提示",
    },
    InputTemplate: {
      Title: "用户输入预处理",
      SubTitle: "用户最新的一条消息会填充到此模板",
    },
    Update: {
      Version: (version: string) => `当前版本：${version}`,
      IsLatest: "已是最新版本",
      CheckUpdate: "检查更新",
      IsChecking: "正在检查更新…",
      FoundUpdate: (version: string) => `发现新版本：${version}`,
      GoToUpdate: "前往更新",
    },
    SendKey: "发送键",
    Theme: "主题",
    TightBorder: "无边框模式",
    SendPreviewBubble: {
      Title: "预览气泡",
      SubTitle: "在预览气泡中预览 Markdown 内容",
    },
    AutoGenerateTitle: {
      Title: "自动生成标题",
      SubTitle: "根据对话内容生成合适的标题",
    },
    ShowSave: {
      Title: "收藏的会话",
      SubTitle: "显示收藏的会话列表",
    },
    Agents: {
      Title: "我的助理",
      SubTitle: "显示自定义的助理列表，可添加自定义助理",
    },
    Knowledge: {
      Title: "我的知识库",
      SubTitle: "显示自定义的知识库列表，可添加文档自定义知识库",
    },
    Sync: {
      CloudState: "云端数据",
      NotSyncYet: "还没有进行过同步",
      Success: "同步成功",
      Fail: "同步失败",
      Config: {
        Modal: {
          Title: "配置云同步",
          Check: "检查可用性",
        },
        SyncType: {
          Title: "同步类型",
          SubTitle: "选择同步服务器",
        },
        Proxy: {
          Title: "启用代理",
          SubTitle: "在浏览器中同步时，必须启用代理以避免跨域限制",
        },
        ProxyUrl: {
          Title: "代理地址",
          SubTitle: "仅适用于本程序自带的跨域代理",
        },
        WebDav: {
          Endpoint: "WebDAV 地址",
          UserName: "用户名",
          Password: "密码",
        },
        UpStash: {
          Endpoint: "UpStash Redis REST 地址",
          UserName: "备份名称",
          Password: "UpStash Redis REST 令牌",
        },
      },
      LocalState: "本地数据",
      Overview: (overview: { chat: number; message: number; prompt: number; mask: number }) =>
        `${overview.chat} 次对话，${overview.message} 条消息，${overview.prompt} 条提示词，${overview.mask} 个助理`,
      ImportFailed: "导入失败",
    },
    Mask: {
      Splash: {
        Title: "助理启动页",
        SubTitle: "新建聊天时，先显示挑选助理的页面",
      },
      Builtin: {
        Title: "隐藏内置助理",
        SubTitle: "在所有助理列表中隐藏内置助理",
      },
    },
    Prompt: {
      Disable: {
        Title: "禁用提示词自动补全",
        SubTitle: "在输入框开头输入 / 即可触发自动补全",
      },
      List: "自定义提示词列表",
      ListCount: (builtin: number, custom: number) => `内置 ${builtin} 条，用户定义 ${custom} 条`,
      Edit: "编辑",
      Modal: {
        Title: "提示词列表",
        Add: "新建",
        Search: "搜索提示词",
      },
      EditModal: {
        Title: "编辑提示词",
      },
    },
    HistoryCount: {
      Title: "附带历史消息数",
      SubTitle: "每次请求携带的历史消息数",
    },
    CompressThreshold: {
      Title: "历史消息长度压缩阈值",
      SubTitle: "未压缩的历史消息超过该值时，将进行压缩",
    },
    Usage: {
      Title: "余额查询",
      SubTitle: (used: number, total: number) => `本月已使用 $${used}，订阅总额 $${total}`,
      IsChecking: "正在检查…",
      Check: "重新检查",
      NoAccess: "输入 API Key 或访问码查看余额",
    },
    Access: {
      AccessCode: {
        Title: "访问码",
        SubTitle: "服务已开启访问码验证",
        Placeholder: "请输入访问码",
      },
      CustomEndpoint: {
        Title: "自定义接口",
        SubTitle: "是否使用自己的模型服务地址和密钥",
      },
      Provider: {
        Title: "模型服务商",
        SubTitle: "切换不同的服务商",
      },
      OpenAI: {
        ApiKey: {
          Title: "API Key",
          SubTitle: "使用自己的 OpenAI Key 绕过访问码限制",
          Placeholder: "OpenAI API Key",
        },
        Endpoint: {
          Title: "接口地址",
          SubTitle: "除默认地址外，必须包含 http(s)://",
        },
      },
      Azure: {
        ApiKey: {
          Title: "接口密钥",
          SubTitle: "使用自己的 Azure Key 绕过访问码限制",
          Placeholder: "Azure API Key",
        },
        Endpoint: {
          Title: "接口地址",
          SubTitle: "样例：",
        },
        ApiVerion: {
          Title: "接口版本 (azure api version)",
          SubTitle: "选择指定的接口版本",
        },
      },
      Anthropic: {
        ApiKey: {
          Title: "接口密钥",
          SubTitle: "使用自己的 Anthropic Key 绕过访问码限制",
          Placeholder: "Anthropic API Key",
        },
        Endpoint: {
          Title: "接口地址",
          SubTitle: "样例：",
        },
        ApiVerion: {
          Title: "接口版本 (claude api version)",
          SubTitle: "选择指定的接口版本",
        },
      },
      Google: {
        ApiKey: {
          Title: "API 密钥",
          SubTitle: "从 Google AI 获取你的 API 密钥",
          Placeholder: "输入你的 Google AI Studio API 密钥",
        },
        Endpoint: {
          Title: "接口地址",
          SubTitle: "样例：",
        },
        ApiVersion: {
          Title: "API 版本（仅适用于 gemini-pro）",
          SubTitle: "选择指定的 API 版本",
        },
      },
      CustomModel: {
        Title: "自定义模型名",
        SubTitle: "增加自定义模型可选项，使用英文逗号隔开",
      },
    },
    Model: "模型",
    Temperature: {
      Title: "随机性 (temperature)",
      SubTitle: "值越大，回复越随机",
    },
    TopP: {
      Title: "核采样 (top_p)",
      SubTitle: "与随机性类似，但不要和随机性一起更改",
    },
    MaxTokens: {
      Title: "单次回复限制 (max_tokens)",
      SubTitle: "单次交互所用的最大 Token 数",
    },
    PresencePenalty: {
      Title: "话题新鲜度 (presence_penalty)",
      SubTitle: "值越大，越有可能扩展到新话题",
    },
    FrequencyPenalty: {
      Title: "频率惩罚度 (frequency_penalty)",
      SubTitle: "值越大，越有可能降低重复字词",
    },
  },
  Store: {
    DefaultTopic: "新的聊天",
    BotHello: "有什么可以帮你的吗",
    Error: "出错了，稍后重试吧",
    Prompt: {
      History: (content: string) => "这是历史聊天总结作为前情提要：" + content,
      Topic:
        "使用四到五个字直接返回这句话的简要主题，不要解释、不要标点、不要语气词、不要多余文本，不要加粗，如果没有主题，请直接返回“闲聊”",
      Summarize: "简要总结一下对话内容，用作后续的上下文提示 prompt，控制在 200 字以内",
    },
  },
  Copy: {
    Success: "已写入剪切板",
    Failed: "复制失败，请赋予剪切板权限",
  },
  Download: {
    Success: "内容已下载到您的目录。",
    Failed: "下载失败。",
  },
  Context: {
    Toast: (count: number) => `包含 ${count} 条预设提示`,
    Edit: "当前对话设置",
    Add: "新增一条对话",
    Clear: "上下文已清除",
    Revert: "恢复上下文",
  },
  Plugin: {
    Name: "插件",
  },
  FineTuned: {
    Sysmessage: "你是一个助理",
  },
  Mask: {
    Name: "助理",
    Page: {
      Title: "预设角色助理",
      SubTitle: (count: number) => `${count} 个预设角色定义`,
      Search: "搜索角色助理",
      Create: "新建",
    },
    Item: {
      Info: (count: number) => `包含 ${count} 条预设对话`,
      DefaultTitle: "我的助理",
      Chat: "对话",
      View: "查看",
      Edit: "编辑",
      Delete: "删除",
      DeleteConfirm: "确认删除？",
    },
    EditModal: {
      Title: (readonly: boolean) => `编辑助理${readonly ? "（只读）" : ""}`,
      Confirm: "完成",
      Clone: "克隆助理",
    },
    Role: {
      System: "系统",
      User: "用户",
      Assistant: "助理",
    },
    Config: {
      Context: "预设提示",
      ContextTip: "将作为上下文给助理提示",
      Knowledge: "预设知识",
      KnowledgeTip: "使用自定义的知识库",
      Examples: "示例问题",
      ExamplesTip: "提示给用户的示例问题",
      Avatar: "头像",
      Name: "名称",
      Sync: {
        Title: "使用全局设置",
        SubTitle: "当前对话是否使用全局模型设置",
        Confirm: "当前对话的自定义设置将会被自动覆盖，确认启用全局设置？",
      },
      HideContext: {
        Title: "隐藏预设对话",
        SubTitle: "隐藏后预设对话不会出现在聊天界面",
      },
      Share: {
        Title: "分享此助理",
        SubTitle: "生成此助理的直达链接",
        Action: "复制链接",
      },
    },
    Search: "搜索助理",
  },
  KnowBase: {
    Name: "知识库",
    Page: {
      Title: "知识库",
      Create: "新建",
    },
    Item: {
      Chat: "对话",
      View: "查看",
      Edit: "编辑",
      Delete: "删除",
      Rename: "重命名",
      DeleteConfirm: "确认删除该知识库？",
    },
    Document: {
      Title: "文档",
      Add: "添加文档",
      Edit: "编辑",
      Delete: "删除",
      DeleteConfirm: "确认删除该文档？",
    },
    EditModal: {
      Title: "编辑知识库",
    },
  },
  NewChat: {
    Return: "返回",
    Skip: "直接开始",
    NotShow: "不再显示",
    ConfirmNoShow: "确认不再显示？之后可以随时在设置中重新打开。",
    Title: "挑选一个助理",
    SubTitle: "现在开始，让AI成为智能助理",
    More: "查看助理",
  },
  URLCommand: {
    Code: "链接中带有访问码，是否自动填入？",
    Settings: "链接中带有预设设置，是否自动填入？",
  },
  UI: {
    Confirm: "确认",
    Cancel: "取消",
    Close: "关闭",
    Create: "新建",
    Edit: "编辑",
    Export: "导出",
    Import: "导入",
    Sync: "同步",
    Config: "配置",
  },
  Exporter: {
    Description: {
      Title: "只有清除上下文之后的消息会被展示",
    },
    Model: "模型",
    Messages: "消息",
    Topic: "主题",
    Time: "时间",
  },
  Inpaint: {
    UploadImage: "上传图片",
    Pan: "平移画布",
    Cancel: "取消",
    DecreaseBrushSize: "减小画笔",
    IncreaseBrushSize: "增大画笔",
    ViewOriginalImage: "查看原图",
    Undo: "撤销",
    Redo: "重做",
    Copy: "复制结果",
    Past: "粘贴图片",
    InpaintManual: "手动修复",
    ToggleHotkeys: "快捷键",
    ToggleSettings: "设置面板",
    ToggleFileManager: "文件管理器",
    Plugin: {
      RemoveBG: "背景删除",
      animeSeg: "动画分割",
      RealESRGAN: "无损放大",
      GFPGAN: "人脸修复",
      InteractiveSeg: "交互式分割",
      RestoreFormer: "恢复former",
    },
    Settings: {
      Title: "设置",
      EnableManualInpaint: "启用手动修复",
      Model: "模型",
    },
  },
};

export type LocaleType = typeof cn;

export default cn;
