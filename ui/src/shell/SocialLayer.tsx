import { useEffect } from "react";
import { usePage } from "../host/store";
import { RemotePanel } from "../social/RemotePanel";
import { hostSocial } from "../social/socialHost";
import { SocialView } from "../social/SocialView";
import { LAYER } from "../primitives/layers";
import styles from "./SocialLayer.module.css";

// The community view: a full-window layer above the controller, which keeps running
// underneath. It asks for the view's state when it opens; its close control returns to the
// controller.
export function SocialLayer({ onClose }: { onClose: () => void }) {
  const social = usePage((s) => s.social);
  // The connected rig's own profile names, for the slot picker when copying a friend's profile.
  const myProfileNames = usePage((s) => (s.profileNames?.status ? s.profileNames.names : null));
  useEffect(() => {
    hostSocial.load().catch((e: Error) => console.error(e.message));
  }, []);
  return (
    <section className={styles.layer} style={{ zIndex: LAYER.social }} aria-label="Social">
      <SocialView
        state={social}
        host={hostSocial}
        onClose={onClose}
        advanced={<RemotePanel />}
        myProfileNames={myProfileNames}
      />
    </section>
  );
}
