// The JWT secret of one data folder and the tokens signed with it. The secret is made on
// first start with the system's random source and kept in the folder (mode 600), so the
// anon and service-role keys stay the same across restarts of the same folder.
import { randomBytes } from "node:crypto";
import { chmodSync, existsSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { SignJWT, jwtVerify, errors as joseErrors } from "jose";

export type Claims = Record<string, unknown> & { role?: string; sub?: string; exp?: number };

interface StoredSecret {
  secret: string;
  created: number;
}

const TEN_YEARS_S = 10 * 365 * 24 * 3600;
const VERIFIED_CACHE_SIZE = 10_000;

export class Secrets {
  readonly anonKey: string;
  readonly serviceRoleKey: string;
  private readonly key: Uint8Array;
  private readonly verified = new Map<string, Claims>();

  private constructor(key: Uint8Array, anonKey: string, serviceRoleKey: string) {
    this.key = key;
    this.anonKey = anonKey;
    this.serviceRoleKey = serviceRoleKey;
  }

  static async load(dataDir: string): Promise<Secrets> {
    const stored = readOrCreate(join(dataDir, "jwt-secret.json"));
    const key = new TextEncoder().encode(stored.secret);
    const apiKey = (role: string) =>
      new SignJWT({ iss: "supabase-local", ref: "local", role })
        .setProtectedHeader({ alg: "HS256", typ: "JWT" })
        .setIssuedAt(stored.created)
        .setExpirationTime(stored.created + TEN_YEARS_S)
        .sign(key);
    return new Secrets(key, await apiKey("anon"), await apiKey("service_role"));
  }

  sign(claims: Claims): Promise<string> {
    return new SignJWT(claims).setProtectedHeader({ alg: "HS256", typ: "JWT" }).sign(this.key);
  }

  /** The verified claims, or the reason the token is refused. */
  async verify(token: string): Promise<{ claims: Claims } | { error: string }> {
    const cached = this.verified.get(token);
    if (cached && (cached.exp === undefined || cached.exp > Date.now() / 1000))
      return { claims: cached };
    try {
      const { payload } = await jwtVerify(token, this.key, { algorithms: ["HS256"] });
      // Every request carries its tokens again; a verified one is remembered until it expires.
      if (this.verified.size >= VERIFIED_CACHE_SIZE) this.verified.clear();
      this.verified.set(token, payload as Claims);
      return { claims: payload as Claims };
    } catch (e) {
      if (e instanceof joseErrors.JWTExpired) return { error: "JWT expired" };
      return { error: "invalid JWT" };
    }
  }
}

function readOrCreate(path: string): StoredSecret {
  if (existsSync(path)) {
    chmodSync(path, 0o600);
    return JSON.parse(readFileSync(path, "utf8")) as StoredSecret;
  }
  const stored: StoredSecret = {
    secret: randomBytes(48).toString("base64url"),
    created: Math.floor(Date.now() / 1000),
  };
  writeFileSync(path, JSON.stringify(stored), { mode: 0o600, flag: "wx" });
  return stored;
}
