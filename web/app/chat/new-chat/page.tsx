"use client";

import Locale from "@/locales";
import { PageFrame } from "@/components/shell/page-frame";

export default function NewChatPage() {
  return <PageFrame title={Locale.NewChat.Title} subTitle={Locale.NewChat.SubTitle} data-testid="new-chat" />;
}
