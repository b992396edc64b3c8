import Locale from "@/locales";
import { PageFrame } from "@/components/shell/page-frame";
import { ShareSquareList } from "@/components/share/share-lists";

export default function ShareSquarePage() {
  return (
    <PageFrame title={Locale.ShareSquare.Square.Title} subTitle={Locale.ShareSquare.Square.SubTitle} data-testid="share-square">
      <ShareSquareList />
    </PageFrame>
  );
}
