"use client";

import { KnowledgePage } from "@/components/knowledge/knowledge-page";

export default function Page() {
  return <KnowledgePage />;
}
