import { HelpArticle } from "../help-article";

export default function HelpSharePage() {
  return <HelpArticle topic="share" />;
}
