import { HelpArticle } from "../help-article";

export default function HelpChatPage() {
  return <HelpArticle topic="chat" />;
}
