"use client";

import { AppLink as Link } from "@/components/ui/app-link";
import { getLang } from "@/locales";
import { HELP_ARTICLES, type HelpTopic } from "./help-articles";

/** One help page, in the interface language. */
export function HelpArticle({ topic }: { topic: HelpTopic }) {
  const article = HELP_ARTICLES[topic][getLang()];
  return (
    <article data-testid={`help-${topic}`}>
      <h1>{article.title}</h1>
      {article.sections.map((section) => (
        <section key={section.heading ?? section.paragraphs[0]}>
          {section.heading && <h2>{section.heading}</h2>}
          {section.paragraphs.map((p) => (
            <p key={p}>{p}</p>
          ))}
        </section>
      ))}
      {topic === "index" && (
        <ul>
          {(Object.keys(HELP_ARTICLES) as HelpTopic[])
            .filter((t) => t !== "index")
            .map((t) => (
              <li key={t}>
                <Link href={`/help/${HELP_PATHS[t]}`}>{HELP_ARTICLES[t][getLang()].title}</Link>
              </li>
            ))}
        </ul>
      )}
    </article>
  );
}

const HELP_PATHS: Record<Exclude<HelpTopic, "index">, string> = {
  agent: "agent",
  chat: "chat",
  knowledge: "knowledge",
  paint: "paint",
  paintStyle: "paint/style",
  share: "share",
};
