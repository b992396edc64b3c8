import { HelpArticle } from "../help-article";

export default function HelpPaintPage() {
  return <HelpArticle topic="paint" />;
}
