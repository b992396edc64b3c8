import { describe, expect, it } from "vitest";
import type { Agent } from "@/lib/records";
import { CATALOG_AGENTS } from "./catalog";
import { agentSummary, catalogPageText, categoryPageText, detailPageText } from "./catalog-text";

const agent = (fields: Partial<Agent>): Agent => ({
  id: "Ab3dEf6h",
  avatar: "avatars/Ab3dEf6h.png",
  name: "测试助理",
  context: [],
  lang: "cn",
  builtin: true,
  createdAt: "2024-06-24T16:00:00.000+00:00",
  category: "tech",
  ...fields,
});
const system = (content: string) => ({ role: "system" as const, content });
const byName = (name: string) => CATALOG_AGENTS.find((a) => a.name === name)!;

describe("the catalog page", () => {
  it("has the fixed title and description", () => {
    expect(catalogPageText()).toEqual({
      title: "智能助理 - 帮你解答各类问题",
      description:
        "助理包括：学习，生活，娱乐，创作，情感，技术等方面，Quorvel都是您最贴心的生活与工作伙伴,支持自定义智能助理，就问问你的小助理",
    });
  });
});

describe("a category page", () => {
  it("names the first ten agents of its category in snapshot order", () => {
    expect(categoryPageText("work", CATALOG_AGENTS)).toEqual({
      title: "角色助理 - 帮你解答角色类问题",
      description:
        "角色助理有如：充当 Linux 终端，充当前端智能思路助手，担任面试官，充当 JavaScript 控制台，充当 Excel 工作表，充当抄袭检查员，担任营养师，扮演魔术师，担任职业顾问，作为房地产经纪人，角色助理都是您最贴心的生活与工作伙伴,支持自定义智能助理，就问问你的小助理 - Quorvel",
    });
  });

  it("names every agent of a category with fewer than ten", () => {
    const agents = [agent({ name: "甲", category: "life" }), agent({ name: "乙", category: "fun" }), agent({ name: "丙", category: "life" })];
    expect(categoryPageText("life", agents)).toEqual({
      title: "生活助理 - 帮你解答生活类问题",
      description: "生活助理有如：甲，丙，生活助理都是您最贴心的生活与工作伙伴,支持自定义智能助理，就问问你的小助理 - Quorvel",
    });
  });
});

describe("a detail page", () => {
  it("quotes the first 100 characters of the first prompt", () => {
    const doctor = byName("心理医生");
    const prompt = doctor.context[0].content;
    expect(prompt.length).toBeGreaterThan(100);
    expect(detailPageText(doctor)).toEqual({
      title: "心理医生 - 精选助理",
      description: `(${prompt.slice(0, 100)}...) - 精选助理 - Quorvel`,
    });
    expect(detailPageText(doctor).description.startsWith("(你是一位温和、专业的心理咨询师")).toBe(true);
  });

  it.each([
    ["a first prompt of 4 characters", [system("你好朋友"), system("后面的提示不引用")], "(你好朋友...) - 技术助理 - Quorvel"],
    ["a first prompt of exactly 100 characters", [system("字".repeat(100))], `(${"字".repeat(100)}...) - 技术助理 - Quorvel`],
    ["a first prompt of 101 characters", [system("字".repeat(100) + "尾")], `(${"字".repeat(100)}...) - 技术助理 - Quorvel`],
    ["no prompts", [], "(...) - 技术助理 - Quorvel"],
  ])("appends the dots for %s", (_case, context, description) => {
    expect(detailPageText(agent({ context })).description).toBe(description);
  });

  it("quotes the text part of a prompt made of parts", () => {
    const parts = [{ type: "image_url", image_url: { url: "data:," } }, { type: "text", text: "看图说话" }];
    const withParts = agent({ context: [{ role: "user", content: parts as unknown as string }] });
    expect(detailPageText(withParts).description).toBe("(看图说话...) - 技术助理 - Quorvel");
  });
});

describe("a card's summary", () => {
  it.each([
    ["is the first prompt cut to 150 characters", [system("长".repeat(200)), system("次")], "长".repeat(150)],
    ["is a shorter prompt whole", [system("短提示")], "短提示"],
    ["is empty without prompts", [], ""],
  ])("%s", (_case, context, summary) => {
    expect(agentSummary(agent({ context }))).toBe(summary);
  });
});
