import { useEffect, useState } from "react";
import skeleton from "../../assets/extras/skeleton.webm";
import { onSpooky } from "./spooky";
import styles from "./SkeletonVideo.module.css";

// Plays the skeleton video once over the whole window for each "trovik:spooky" event:
// muted, without controls, letting clicks through; gone when it ends or fails.
export function SkeletonVideo() {
  const [play, setPlay] = useState(0);
  useEffect(() => onSpooky(() => setPlay((n) => n + 1)), []);
  if (play === 0) return null;
  return (
    <video
      key={play}
      className={styles.video}
      src={skeleton}
      muted
      autoPlay
      playsInline
      onEnded={() => setPlay(0)}
      onError={() => setPlay(0)}
    />
  );
}
