// The header's and navigation's line icons, drawn in the current text colour.
import type { ReactNode } from "react";

function Icon({ children }: { children: ReactNode }) {
  return (
    <svg
      width="20"
      height="20"
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth="1.8"
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
    >
      {children}
    </svg>
  );
}

export const GearIcon = () => (
  <Icon>
    <circle cx="12" cy="12" r="3.2" />
    <path d="M12 2.5v2.6M12 18.9v2.6M2.5 12h2.6M18.9 12h2.6M5.3 5.3l1.8 1.8M16.9 16.9l1.8 1.8M5.3 18.7l1.8-1.8M16.9 7.1l1.8-1.8" />
    <circle cx="12" cy="12" r="6.6" />
  </Icon>
);

export const BulbIcon = () => (
  <Icon>
    <path d="M9 18h6M10 21h4" />
    <path d="M12 3a6 6 0 0 0-3.6 10.8c.7.6 1.1 1.3 1.1 2.2h5c0-.9.4-1.6 1.1-2.2A6 6 0 0 0 12 3z" />
  </Icon>
);

export const BarsIcon = () => (
  <Icon>
    <path d="M5 20V11M12 20V4M19 20v-6" />
  </Icon>
);

export const ShareIcon = () => (
  <Icon>
    <circle cx="18" cy="5.5" r="2.5" />
    <circle cx="6" cy="12" r="2.5" />
    <circle cx="18" cy="18.5" r="2.5" />
    <path d="M8.2 10.8l7.6-4.1M8.2 13.2l7.6 4.1" />
  </Icon>
);

export const CupIcon = () => (
  <Icon>
    <path d="M4 9h13v5a5 5 0 0 1-5 5H9a5 5 0 0 1-5-5V9z" />
    <path d="M17 10.5h1.5a2.5 2.5 0 0 1 0 5H17" />
    <path d="M8.5 3.5c-.8 1 .8 2-.2 3M12.5 3.5c-.8 1 .8 2-.2 3" />
  </Icon>
);

export const PowerIcon = () => (
  <Icon>
    <path d="M12 3v8" />
    <path d="M6.3 6.8a8 8 0 1 0 11.4 0" />
  </Icon>
);

export const FlameIcon = () => (
  <Icon>
    <path d="M12 21a6.5 6.5 0 0 0 6.5-6.5c0-4.5-4.5-6.5-4-11.5-3.5 2-6 5.5-5.5 9-1-.5-1.8-1.6-2-2.8-1 1.3-1.5 3.1-1.5 5.3A6.5 6.5 0 0 0 12 21z" />
  </Icon>
);

export const PeopleIcon = () => (
  <Icon>
    <circle cx="9" cy="8" r="3.2" />
    <path d="M3 20c0-3.3 2.7-6 6-6s6 2.7 6 6" />
    <path d="M16 5.2a3 3 0 0 1 0 5.6M18 14.4c1.8.8 3 2.6 3 4.6" />
  </Icon>
);

export const TreeIcon = () => (
  <svg width="18" height="20" viewBox="0 0 18 20" aria-hidden="true" focusable="false">
    <path d="M9 1l4 6h-2l4 5h-2.5L17 17H1l4.5-5H3l4-5H5z" fill="#22c55e" />
    <rect x="7.5" y="17" width="3" height="3" fill="#92400e" />
    <circle cx="9" cy="1.5" r="1.4" fill="#fcd34d" />
  </svg>
);
