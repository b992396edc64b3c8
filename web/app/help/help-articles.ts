import type { Lang } from "@/locales";

interface Article {
  title: string;
  sections: { heading?: string; paragraphs: string[] }[];
}

export type HelpTopic = "index" | "agent" | "chat" | "knowledge" | "paint" | "paintStyle" | "share";

export const HELP_ARTICLES: Record<HelpTopic, Record<Lang, Article>> = {
  index: {
    cn: {
      title: "帮助",
      sections: [
        {
          paragraphs: [
            "Quorvel 是一个桌面智能助理：你可以和大模型对话、使用现成或自建的助理、基于自己的文档提问，还可以生成和修改图片。",
            "左侧导航栏列出了所有功能；拖动导航栏右侧的分隔线可以调整它的宽度，拖到最窄时只显示图标。右上角可以切换明亮、黑暗或跟随系统的主题。",
          ],
        },
      ],
    },
    en: {
      title: "Help",
      sections: [
        {
          paragraphs: [
            "Quorvel is a desktop AI assistant: chat with language models, use ready-made or your own agents, ask questions about your documents, and create and retouch pictures.",
            "The sidebar on the left lists every feature; drag the line to its right to resize it, and drag it to the narrowest to show icons only. The top-right menu switches between light, dark and the system theme.",
          ],
        },
      ],
    },
  },
  agent: {
    cn: {
      title: "智能助理",
      sections: [
        {
          paragraphs: [
            "助理是预先设定好角色和提示词的对话伙伴，按精选、趣味、角色、创作、生活、情感、学习和技术八个类别排列，可以在顶部搜索。",
            "点击助理卡片上的“对话”即可用这个助理开始新的聊天。登录后还可以在“我的助理”中创建自己的助理。",
          ],
        },
      ],
    },
    en: {
      title: "Agents",
      sections: [
        {
          paragraphs: [
            "An agent is a chat partner with a preset role and prompts. Agents are grouped in eight categories and can be searched at the top of the catalog.",
            "Press “Chat” on an agent's card to start a new conversation with it. Once signed in, you can create your own agents under “My Agents”.",
          ],
        },
      ],
    },
  },
  chat: {
    cn: {
      title: "智能对话",
      sections: [
        {
          paragraphs: [
            "在输入框中输入问题，按发送键（默认 Enter，可在设置中修改）发送。回复会逐字显示，并支持 Markdown、公式、代码高亮和图表。",
            "输入 / 可以搜索快捷提示词，输入 : 可以使用命令，例如 :new 新建聊天。长对话会自动生成摘要，作为后续对话的上下文。",
          ],
        },
      ],
    },
    en: {
      title: "Chat",
      sections: [
        {
          paragraphs: [
            "Type a question and press the send key (Enter by default; change it in the settings). Replies appear as they are written and may contain Markdown, formulas, highlighted code and diagrams.",
            "Type / to search the prompt library and : for commands, such as :new for a new chat. Long conversations are summarised automatically and the summary is sent as context.",
          ],
        },
      ],
    },
  },
  knowledge: {
    cn: {
      title: "知识库",
      sections: [
        {
          paragraphs: [
            "知识库用于基于文档的问答：新建一个知识库，上传文档，等待状态变为“已就绪”，再点击“对话”即可针对这些文档提问。",
            "知识库需要登录后使用，文档保存在服务端。",
          ],
        },
      ],
    },
    en: {
      title: "Knowledge Bases",
      sections: [
        {
          paragraphs: [
            "A knowledge base answers questions about your documents: create one, upload documents, wait until they are ready, then press “Chat” to ask about them.",
            "Knowledge bases need you to be signed in; the documents are kept by the service.",
          ],
        },
      ],
    },
  },
  paint: {
    cn: {
      title: "智能修图",
      sections: [
        {
          paragraphs: [
            "打开或粘贴一张图片，用画笔涂抹想要去除的部分，松开后会自动修复。也可以使用背景删除、无损放大和人脸修复等插件。",
            "Ctrl+Z 撤销，Shift+Ctrl+Z 重做；按住空格拖动画布，按住 Tab 对比原图。",
          ],
        },
      ],
    },
    en: {
      title: "Picture Editing",
      sections: [
        {
          paragraphs: [
            "Open or paste a picture, paint over what should go, and release to repair it. Plugins remove backgrounds, upscale pictures and restore faces.",
            "Ctrl+Z undoes and Shift+Ctrl+Z redoes; hold Space to move the picture and Tab to compare with the original.",
          ],
        },
      ],
    },
  },
  paintStyle: {
    cn: {
      title: "绘画风格",
      sections: [
        {
          paragraphs: [
            "生成图片时可以选择预设风格，每种风格会在提示词中加入相应的描述。先用简短的中文或英文描述画面，再组合风格和标签，效果更稳定。",
          ],
        },
      ],
    },
    en: {
      title: "Painting Styles",
      sections: [
        {
          paragraphs: [
            "When generating a picture you can pick a preset style, which adds its own words to the prompt. Describe the scene briefly first, then combine styles and tags for steadier results.",
          ],
        },
      ],
    },
  },
  share: {
    cn: {
      title: "分享广场",
      sections: [
        {
          paragraphs: [
            "在聊天中打开“导出聊天记录”，选择要分享的消息，点击“分享到广场”，就能得到一个分享链接。",
            "在分享广场可以浏览其他人分享的会话、发表评论，登录后还可以收藏喜欢的会话。",
          ],
        },
      ],
    },
    en: {
      title: "Share Square",
      sections: [
        {
          paragraphs: [
            "In a chat, open “Export All Messages”, select the messages to share and press “Share to the Square” to get a link.",
            "The square lists conversations others have shared; you can comment on them and, once signed in, save the ones you like.",
          ],
        },
      ],
    },
  },
};
