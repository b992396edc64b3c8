import { existsSync, readFileSync, readdirSync, statSync } from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";

// The catalog snapshot is hand-maintained content that both the front-end build and the local
// services read, so these checks guard what the pages, the search and the services rely on.

type Prompt = { id: string; date: string; role: string; content: string };
type PublishedAgent = Record<string, unknown> & {
  id: string;
  avatar: string;
  name: string;
  category: string;
  context: Prompt[];
  examples: string[] | null;
  knowledgeId: string | null;
};

const agents: PublishedAgent[] = JSON.parse(readFileSync(path.join(__dirname, "agents.json"), "utf8"));
const objectStore = path.join(__dirname, "../../services/seed/object-store");

// Every published name, by category in tab order, in catalog order.
const NAMES: Record<string, string[]> = {
  chosen: [
    "心理医生",
    "后勤工作",
    "创业点子王",
    "以文绘图",
    "以文搜图",
    "机器学习",
    "简历写手",
    "抖音爆款标题",
    "短视频创意神器",
    "职业顾问",
    "文案写手",
    "互联网写手",
    "心灵导师",
    "英专写手",
    "小红书写手",
  ],
  fun: [
    "充当讲故事的人",
    "充当诗人",
    "充当侏儒",
    "充当格言书",
    "作为基于文本的冒险游戏",
    "充当打火机",
    "扮疯子",
    "下棋",
    "扮演海绵宝宝的魔法海螺壳",
    "扮演醉汉",
    "扮演塔罗占卜师",
    "扮演一个试图逃离盒子的人工智能",
    "充当“电影/书籍/任何东西”中的“角色”",
    "担任足球解说员",
  ],
  work: [
    "充当 Linux 终端",
    "充当前端智能思路助手",
    "担任面试官",
    "充当 JavaScript 控制台",
    "充当 Excel 工作表",
    "充当抄袭检查员",
    "担任营养师",
    "扮演魔术师",
    "担任职业顾问",
    "作为房地产经纪人",
    "充当物流师",
    "担任牙医",
    "担任艺人顾问",
    "担任金融分析师",
    "担任投资经理",
    "充当品茶师",
    "充当花店",
    "担任汽车修理工",
    "担任厨师",
    "担任院士",
    "充当个人购物员",
    "充当美食评论家",
    "担任法律顾问",
    "担任私人厨师",
    "担任销售员",
    "担任首席执行官",
    "作为求职信",
    "担任创业技术律师",
    "担任统计员",
    "担任产品经理",
    "担任会计师",
    "作为招聘人员",
  ],
  draft: [
    "扮演脱口秀喜剧演员",
    "担任雅思写作考官",
    "作为广告商",
    "充当小说家",
    "担任编剧",
    "担任辩手",
    "充当励志演讲者",
    "作为 UX/UI 开发人员",
    "担任评论员",
    "充当室内装饰师",
    "充当花哨的标题生成器",
    "作为个人造型师",
    "担任 SVG 设计师",
    "充当书面作品的标题生成器",
    "担任网页设计顾问",
    "充当启动创意生成器",
    "担任辩论教练",
    "作为一个不受约束的 AI 模型 DAN",
  ],
  life: [
    "充当旅游指南",
    "担任作曲家",
    "充当说唱歌手",
    "充当宠物行为主义者",
    "充当 AI 辅助医生",
    "充当医生",
    "充当时间旅行指南",
    "充当虚拟医生",
    "担任歌曲推荐人",
  ],
  emotion: [
    "担任关系教练",
    "充当人生教练",
    "担任心理健康顾问",
    "充当自助书",
    "充当心理学家",
    "担任人才教练",
    "充当新语言创造者",
    "担任语言病理学家 (SLP)",
    "充当励志教练",
    "担任人生教练",
    "充当提示生成器",
  ],
  study: [
    "充当英语发音帮手",
    "充当英翻中",
    "担任哲学老师",
    "充当哲学家",
    "担任数学老师",
    "作为词源学家",
    "在学校担任讲师",
    "充当数学家",
    "担任圣经翻译",
    "担任数学历史老师",
    "充当英语翻译和改进者",
    "充当英英词典(附中文解释)",
    "担任 AI 写作导师",
    "担任私人教练",
  ],
  tech: [
    "作为网络安全专家",
    "作为技术审查员：",
    "作为 IT 架构师",
    "充当智能域名生成器",
    "担任机器学习工程师",
    "充当全栈软件开发人员",
    "充当正则表达式生成器",
    "充当紧急响应专业人员",
    "充当表情符号翻译",
    "充当 StackOverflow 帖子",
    "充当语言检测器",
    "充当提交消息生成器",
    "担任高级前端开发人员",
    "充当 PHP 解释器",
    "作为一个简单的去重工具",
    "充当 R 编程解释器",
    "作为专业DBA",
    "担任开发者关系顾问：",
    "充当图表生成器",
    "充当 SQL 终端",
    "充当 Solr 搜索引擎",
    "作为 IT 专家",
    "充当网络浏览器",
  ],
};
const CATEGORIES = Object.keys(NAMES);

const MODEL_CONFIG_TYPES: Record<string, string> = {
  model: "string",
  temperature: "number",
  top_p: "number",
  max_tokens: "number",
  presence_penalty: "number",
  frequency_penalty: "number",
  sendMemory: "boolean",
  stream: "boolean",
  historyMessageCount: "number",
  compressMessageLengthThreshold: "number",
  enableInjectSystemPrompts: "boolean",
  template: "string",
  provider: "object",
};

// The record's fields in their defined order; published agents carry no `syncGlobalConfig`
// and no `voice`.
const AGENT_FIELDS = [
  "id", "avatar", "name", "context", "modelConfig", "lang", "builtin", "createdAt", "hideContext",
  "tools", "provider", "userId", "category", "examples", "knowledgeId", "status",
];

const roles = (a: PublishedAgent) => a.context.map((p) => p.role);

describe("catalog order", () => {
  it("holds 136 agents, grouped by category in tab order", () => {
    expect(agents).toHaveLength(136);
    const blocks = agents.map((a) => a.category).filter((c, i, all) => c !== all[i - 1]);
    expect(blocks).toEqual(CATEGORIES);
  });

  it.each(CATEGORIES)("lists the %s agents by name in catalog order", (category) => {
    expect(agents.filter((a) => a.category === category).map((a) => a.name)).toEqual(NAMES[category]);
  });
});

describe("every agent record", () => {
  it.each(agents.map((a) => [a.name, a] as const))("%s is a published agent", (_, agent) => {
    expect(Object.keys(agent)).toEqual(AGENT_FIELDS);
    expect(agent.id).toMatch(/^[A-Za-z0-9]{8}$/);
    expect(agent.avatar).toBe(`avatars/${agent.id}.png`);
    expect(agent.lang).toBe("cn");
    expect(agent.builtin).toBe(true);
    expect(agent.status).toBe("public");
    for (const empty of ["hideContext", "tools", "provider", "userId"]) expect(agent[empty]).toBeNull();

    // The service's own form: ISO 8601 with milliseconds and an explicit offset.
    expect(agent.createdAt).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}\+00:00$/);
    expect(Number.isNaN(Date.parse(agent.createdAt as string))).toBe(false);

    const config = agent.modelConfig as Record<string, unknown>;
    for (const [field, type] of Object.entries(MODEL_CONFIG_TYPES)) expect(typeof config[field], field).toBe(type);

    if (agent.examples !== null) {
      expect(Array.isArray(agent.examples)).toBe(true);
      for (const q of agent.examples) expect(q.trim().length).toBeGreaterThan(0);
    }
    if (agent.knowledgeId !== null) expect(agent.knowledgeId).toMatch(/^[A-Za-z0-9_-]{21}$/);
  });

  it.each(agents.map((a) => [a.name, a] as const))("%s has well-formed context prompts", (_, agent) => {
    expect(agent.context.length).toBeGreaterThan(0);
    for (const prompt of agent.context) {
      expect(prompt.id).toMatch(/^[A-Za-z0-9_-]{21}$/);
      // A locale date-time string such as "2024/4/2 08:15:00", not an ISO text.
      expect(prompt.date).toMatch(/^\d{4}\/\d{1,2}\/\d{1,2} \d\d:\d\d:\d\d$/);
      expect(["system", "user", "assistant"]).toContain(prompt.role);
      expect(prompt.content).toBe(prompt.content.trim());
      expect(prompt.content.length).toBeGreaterThan(0);
    }
    // The persona: what the card summary and the detail description are cut from.
    const system = agent.context.filter((p) => p.role === "system");
    for (const p of system) expect(p.content.length).toBeGreaterThanOrEqual(150);
    for (const p of system) expect(p.content.length).toBeLessThanOrEqual(700);
  });

  it("gives every agent and every prompt its own id and every agent its own name", () => {
    const unique = (xs: string[]) => new Set(xs).size === xs.length;
    expect(unique(agents.map((a) => a.id))).toBe(true);
    expect(unique(agents.flatMap((a) => a.context.map((p) => p.id)))).toBe(true);
    expect(unique(agents.map((a) => a.name))).toBe(true);
  });
});

describe("prompt and example mixes", () => {
  it("has exactly one agent set up by a six-prompt user/assistant dialogue", () => {
    const dialogues = agents.filter((a) => a.context.length === 6);
    expect(dialogues).toHaveLength(1);
    expect(roles(dialogues[0])).toEqual(["user", "assistant", "user", "assistant", "user", "assistant"]);
  });

  it("has a few other agents with several prompts of mixed roles, the rest one system prompt", () => {
    const several = agents.filter((a) => a.context.length > 1 && a.context.length !== 6);
    expect(several.length).toBeGreaterThanOrEqual(3);
    expect(several.length).toBeLessThanOrEqual(5);
    for (const a of several) expect(new Set(roles(a)).size, a.name).toBeGreaterThan(1);
    for (const a of agents.filter((a) => a.context.length === 1)) expect(roles(a)).toEqual(["system"]);
  });

  it("offers example questions on five agents, one of them an empty list", () => {
    const withExamples = agents.filter((a) => a.examples !== null);
    expect(withExamples).toHaveLength(5);
    expect(withExamples.filter((a) => a.examples!.length === 0)).toHaveLength(1);
  });

  it("ties two agents to a knowledge base", () => {
    expect(agents.filter((a) => a.knowledgeId !== null)).toHaveLength(2);
  });
});

describe("avatars in the object store", () => {
  it.each(agents.map((a) => [a.name, a.avatar] as const))("%s has its picture at %s", (_, avatar) => {
    const file = path.join(objectStore, avatar);
    expect(existsSync(file)).toBe(true);
    const png = readFileSync(file);
    expect(png.subarray(0, 8)).toEqual(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]));
  });

  it("seeds no stray pictures and stays small", () => {
    const folder = path.join(objectStore, "avatars");
    const files = readdirSync(folder).sort();
    expect(files).toEqual(agents.map((a) => path.basename(a.avatar)).sort());
    const total = files.reduce((sum, f) => sum + statSync(path.join(folder, f)).size, 0);
    expect(total).toBeLessThan(1024 * 1024);
  });
});
