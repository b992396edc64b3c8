import { HelpArticle } from "./help-article";

export default function HelpPage() {
  return <HelpArticle topic="index" />;
}
