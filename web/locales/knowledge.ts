// Texts of the knowledge page, the agent editor and the agent administration page that the
// shared tables (cn.ts, en.ts) do not hold; the shared ones come from `Locale.KnowBase` and
// `Locale.Mask`.
import { getLang, type Lang } from "./lang";

const cn = {
  Loading: "加载中…",
  Close: "关闭",
  Menu: "更多操作",
  Column: { Name: "名称", Type: "类型", Size: "大小", UpdatedAt: "最后更新时间", Status: "状态" },
  Sort: { Ascending: "Sort ascending", Descending: "Sort descending", Clear: "Clear sort" },
  Status: { Uploaded: "已上传", Loading: "解析中", Indexing: "索引中", Indexed: "已就绪", Failed: "失败" },
  Segment: (position: number, wordCount: number) => ` 第${position + 1}段 （ 字符：${wordCount}）`,
  NoDocuments: "还没有文档，点击下方按钮添加。",
  NoSegments: "这个文档没有可显示的段落。",
  Failed: {
    TooLarge: "文件太大，无法上传",
    Upload: "上传失败",
    Index: (reason: string) => `文档无法解析：${reason}`,
  },
  Breadcrumb: "当前位置",
  Agent: {
    Title: "我的助理",
    Create: "新建助理",
    AddPrompt: "新增一条提示",
    InsertPrompt: "在下方插入一条提示",
    RemovePrompt: "删除这条提示",
    AddExample: "新增示例问题",
    RemoveExample: "删除示例问题",
    ManageKnowledge: "管理知识库",
    None: "无",
    View: "查看助理",
    Edit: "编辑助理",
  },
  Admin: { Title: "助理管理", UpdateAvatars: "更新头像" },
};

export type KnowledgeTexts = typeof cn;

const en: KnowledgeTexts = {
  Loading: "Loading…",
  Close: "Close",
  Menu: "More actions",
  Column: { Name: "Name", Type: "Type", Size: "Size", UpdatedAt: "Last updated", Status: "Status" },
  Sort: { Ascending: "Sort ascending", Descending: "Sort descending", Clear: "Clear sort" },
  Status: { Uploaded: "Uploaded", Loading: "Parsing", Indexing: "Indexing", Indexed: "Ready", Failed: "Failed" },
  Segment: (position: number, wordCount: number) => ` Segment ${position + 1} (characters: ${wordCount})`,
  NoDocuments: "No documents yet. Add one with the button below.",
  NoSegments: "This document has no segments to show.",
  Failed: {
    TooLarge: "The file is too large to upload",
    Upload: "The upload failed",
    Index: (reason: string) => `The document could not be read: ${reason}`,
  },
  Breadcrumb: "You are here",
  Agent: {
    Title: "My agents",
    Create: "New agent",
    AddPrompt: "Add a prompt",
    InsertPrompt: "Insert a prompt below",
    RemovePrompt: "Remove this prompt",
    AddExample: "Add an example question",
    RemoveExample: "Remove the example question",
    ManageKnowledge: "Manage knowledge bases",
    None: "None",
    View: "View agent",
    Edit: "Edit agent",
  },
  Admin: { Title: "Agent administration", UpdateAvatars: "Update avatars" },
};

export const KNOWLEDGE_TEXTS: Record<Lang, KnowledgeTexts> = { cn, en };

/** The texts in the language chosen when the scripts loaded. */
export const KnowledgeText: KnowledgeTexts = KNOWLEDGE_TEXTS[getLang()];
