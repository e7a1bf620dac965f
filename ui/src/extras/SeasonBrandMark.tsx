import tree from "../../assets/extras/tree.png";
import type { SeasonFlags } from "./season";
import styles from "./SeasonBrandMark.module.css";

// The seasonal marks beside the brand: a small tree before it at Christmas, "🎃" after it
// at Halloween. Render one with place "before" and one with place "after" the brand.
export function SeasonBrandMark({
  season,
  place,
}: {
  season: SeasonFlags;
  place: "before" | "after";
}) {
  if (place === "before" && season.christmas)
    return <img className={styles.tree} src={tree} alt="" data-mark="tree" />;
  if (place === "after" && season.halloween) return <span className={styles.pumpkin}>🎃</span>;
  return null;
}
