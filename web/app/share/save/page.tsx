import { PageFrame } from "@/components/shell/page-frame";

export default function SavedSharesPage() {
  return <PageFrame title="收藏的会话" subTitle="收藏所有你保存的会话，按收藏日期排序。" data-testid="share-save" />;
}
