import { HelpArticle } from "../help-article";

export default function HelpKnowledgePage() {
  return <HelpArticle topic="knowledge" />;
}
