import Locale from "@/locales";
import { PageFrame } from "@/components/shell/page-frame";
import { SavedShareList } from "@/components/share/share-lists";

export default function SavedSharesPage() {
  return (
    <PageFrame title={Locale.ShareSquare.Saved.Title} subTitle={Locale.ShareSquare.Saved.SubTitle} data-testid="share-save">
      <SavedShareList />
    </PageFrame>
  );
}
