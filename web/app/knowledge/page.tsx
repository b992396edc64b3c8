"use client";

import Locale from "@/locales";
import { PageFrame } from "@/components/shell/page-frame";

export default function KnowledgePage() {
  return <PageFrame title={Locale.KnowBase.Page.Title} data-testid="knowledge" />;
}
