import { HelpArticle } from "../help-article";

export default function HelpAgentPage() {
  return <HelpArticle topic="agent" />;
}
