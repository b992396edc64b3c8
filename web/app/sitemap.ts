import type { MetadataRoute } from "next";
import agents from "@/data/agents.json";
import { AGENT_CATEGORIES } from "@/lib/agent-categories";
import { Route } from "@/lib/navigation";
import { siteUrlForLinks } from "./site-url";

export const dynamic = "force-static";

const HELP_PAGES = ["/help/agent", "/help/chat", "/help/knowledge", "/help/paint", "/help/paint/style", "/help/share"];

export default function sitemap(): MetadataRoute.Sitemap {
  const base = siteUrlForLinks();
  const paths = [
    ...Object.values(Route).filter((path) => !path.startsWith("/auth")),
    ...AGENT_CATEGORIES.map(({ value }) => `/agent/${value}`),
    ...agents.map(({ id }) => `/agent/detail/${id}`),
    ...HELP_PAGES,
  ];
  return [...new Set(paths)].map((path) => ({ url: base + (path === "/" ? "" : path) }));
}
