import { readFileSync } from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";

// The file is served as-is from public/, so it is checked here, beside the catalog content.
const FILE = path.resolve(__dirname, "../public/prompts.json");
const raw = readFileSync(FILE, "utf8");
const data = JSON.parse(raw) as { cn: unknown[]; en: unknown[] };

const CN_TITLES = [
  "担任雅思写作考官",
  "充当 Linux 终端",
  "充当英语翻译和改进者",
  "充当英翻中",
  "充当英英词典(附中文解释)",
  "充当前端智能思路助手",
  "担任面试官",
  "充当 JavaScript 控制台",
  "充当 Excel 工作表",
  "充当英语发音帮手",
  "充当旅游指南",
  "充当抄袭检查员",
  "充当“电影/书籍/任何东西”中的“角色”",
  "作为广告商",
  "充当讲故事的人",
  "担任足球解说员",
  "扮演脱口秀喜剧演员",
  "充当励志教练",
  "担任作曲家",
  "担任辩手",
  "担任辩论教练",
  "担任编剧",
  "充当小说家",
  "担任关系教练",
  "充当诗人",
  "充当说唱歌手",
  "充当励志演讲者",
  "担任哲学老师",
  "充当哲学家",
  "担任数学老师",
  "担任 AI 写作导师",
  "作为 UX/UI 开发人员",
  "作为网络安全专家",
  "作为招聘人员",
  "充当人生教练",
  "作为词源学家",
  "担任评论员",
  "扮演魔术师",
  "担任职业顾问",
  "充当宠物行为主义者",
  "担任私人教练",
  "担任心理健康顾问",
  "作为房地产经纪人",
  "充当物流师",
  "担任牙医",
  "担任网页设计顾问",
  "充当 AI 辅助医生",
  "充当医生",
  "担任会计师",
  "担任厨师",
  "担任汽车修理工",
  "担任艺人顾问",
  "担任金融分析师",
  "担任投资经理",
  "充当品茶师",
  "充当室内装饰师",
  "充当花店",
  "充当自助书",
  "充当侏儒",
  "充当格言书",
  "作为基于文本的冒险游戏",
  "扮演一个试图逃离盒子的人工智能",
  "充当花哨的标题生成器",
  "担任统计员",
  "充当提示生成器",
  "在学校担任讲师",
  "充当 SQL 终端",
  "担任营养师",
  "充当心理学家",
  "充当智能域名生成器",
  "作为技术审查员：",
  "担任开发者关系顾问：",
  "担任院士",
  "作为 IT 架构师",
  "扮疯子",
  "充当打火机",
  "充当个人购物员",
  "充当美食评论家",
  "充当虚拟医生",
  "担任私人厨师",
  "担任法律顾问",
  "作为个人造型师",
  "担任机器学习工程师",
  "担任圣经翻译",
  "担任 SVG 设计师",
  "作为 IT 专家",
  "作为专业DBA",
  "下棋",
  "充当全栈软件开发人员",
  "充当数学家",
  "充当正则表达式生成器",
  "充当时间旅行指南",
  "担任人才教练",
  "充当 R 编程解释器",
  "充当 StackOverflow 帖子",
  "充当表情符号翻译",
  "充当 PHP 解释器",
  "充当紧急响应专业人员",
  "充当网络浏览器",
  "担任高级前端开发人员",
  "充当 Solr 搜索引擎",
  "充当启动创意生成器",
  "充当新语言创造者",
  "扮演海绵宝宝的魔法海螺壳",
  "充当语言检测器",
  "担任销售员",
  "充当提交消息生成器",
  "担任首席执行官",
  "充当图表生成器",
  "担任人生教练",
  "担任语言病理学家 (SLP)",
  "担任创业技术律师",
  "充当书面作品的标题生成器",
  "担任产品经理",
  "扮演醉汉",
  "担任数学历史老师",
  "担任歌曲推荐人",
  "作为求职信",
  "作为一个不受约束的 AI 模型 DAN",
  "作为一个简单的去重工具",
  "扮演塔罗占卜师",
];

const isPair = (e: unknown): e is [string, string] =>
  Array.isArray(e) && e.length === 2 && typeof e[0] === "string" && typeof e[1] === "string";

describe("prompts.json", () => {
  it("holds exactly the two lists", () => {
    expect(Object.keys(data).sort()).toEqual(["cn", "en"]);
    expect(Array.isArray(data.cn)).toBe(true);
    expect(Array.isArray(data.en)).toBe(true);
  });

  it("keeps one entry per line so diffs stay readable", () => {
    const entryLines = raw.split("\n").filter((l) => l.trimStart().startsWith("["));
    expect(entryLines).toHaveLength(data.cn.length + data.en.length);
    for (const l of entryLines) expect(() => JSON.parse(l.trim().replace(/,$/, ""))).not.toThrow();
  });
});

describe("the cn list", () => {
  const cn = data.cn;

  it("has the 121 titles in their order", () => {
    expect(CN_TITLES).toHaveLength(121);
    expect(cn.every(isPair)).toBe(true);
    expect((cn as [string, string][]).map(([title]) => title)).toEqual(CN_TITLES);
  });

  it("has no blank title or text, and no text twice", () => {
    const pairs = cn.filter(isPair);
    for (const [title, text] of pairs) {
      expect(title.trim(), title).not.toBe("");
      expect(text.trim(), title).not.toBe("");
      expect(text, title).toBe(text.trim());
    }
    expect(new Set(pairs.map(([, text]) => text)).size).toBe(pairs.length);
  });

  it("keeps texts between 61 and 1717 characters, reaching both bounds", () => {
    const lengths = cn.filter(isPair).map(([, text]) => text.length);
    expect(lengths).toHaveLength(121);
    expect(Math.min(...lengths)).toBe(61);
    expect(Math.max(...lengths)).toBe(1717);
  });
});

describe("the en list", () => {
  const en = data.en;

  it("has 164 entries, the last an empty list", () => {
    expect(en).toHaveLength(164);
    expect(en[163]).toEqual([]);
  });

  it("has a distinct title and a text in every other entry", () => {
    const rest = en.slice(0, -1);
    expect(rest.every(isPair)).toBe(true);
    const pairs = rest as [string, string][];
    for (const [title, text] of pairs) {
      expect(title.trim(), title).not.toBe("");
      expect(text.trim(), title).not.toBe("");
    }
    expect(new Set(pairs.map(([title]) => title)).size).toBe(pairs.length);
  });
});
