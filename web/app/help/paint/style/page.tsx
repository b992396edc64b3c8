import { HelpArticle } from "../../help-article";

export default function HelpPaintStylePage() {
  return <HelpArticle topic="paintStyle" />;
}
