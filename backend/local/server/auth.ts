// /auth/v1: e-mail and password accounts with confirmation off, sessions with rotating
// refresh tokens, the current user and logout; error bodies in both of the hosted forms.
import { randomBytes, randomUUID } from "node:crypto";
import type { IncomingMessage, ServerResponse } from "node:http";
import type pg from "pg";
import { BodyTooLarge, bearer, readJson, sendEmpty, sendJson } from "./http_util.ts";
import type { Claims, Secrets } from "./secrets.ts";

const ACCESS_TOKEN_SECONDS = 3600;
const MIN_PASSWORD_LENGTH = 6;
const EMAIL_PATTERN = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

interface UserRow {
  id: string;
  email: string;
  raw_app_meta_data: Record<string, unknown> | null;
  raw_user_meta_data: Record<string, unknown> | null;
  email_confirmed_at: Date | null;
  last_sign_in_at: Date | null;
  created_at: Date;
  updated_at: Date;
}

class AuthError extends Error {
  constructor(
    readonly status: number,
    readonly errorCode: string,
    message: string,
    readonly extra: Record<string, unknown> = {},
  ) {
    super(message);
  }
}

export class AuthService {
  constructor(
    private readonly admin: pg.Pool,
    private readonly secrets: Secrets,
    private readonly issuer: string,
  ) {}

  async handle(req: IncomingMessage, res: ServerResponse, path: string, url: URL): Promise<void> {
    try {
      const route = `${req.method} ${path}`;
      if (route === "POST /signup") return sendJson(res, 200, await this.signUp(await body(req)));
      if (route === "POST /token")
        return sendJson(res, 200, await this.token(url, await body(req)));
      if (route === "GET /user") return sendJson(res, 200, await this.currentUser(req));
      if (route === "POST /logout") {
        await this.logout(req, url.searchParams.get("scope") ?? "global");
        return sendEmpty(res, 204);
      }
      if (route === "GET /health")
        return sendJson(res, 200, { name: "GoTrue", description: "local" });
      throw new AuthError(404, "not_found", "Not Found");
    } catch (e) {
      if (!(e instanceof AuthError)) throw e;
      sendAuthError(req, res, e);
    }
  }

  private async signUp(input: Record<string, unknown>) {
    const email = typeof input.email === "string" ? input.email.trim().toLowerCase() : "";
    const password = typeof input.password === "string" ? input.password : "";
    if (password === "")
      throw new AuthError(400, "validation_failed", "Signup requires a valid password");
    if (!EMAIL_PATTERN.test(email))
      throw new AuthError(
        400,
        "validation_failed",
        "Unable to validate email address: invalid format",
      );
    if (password.length < MIN_PASSWORD_LENGTH)
      throw new AuthError(
        422,
        "weak_password",
        `Password should be at least ${MIN_PASSWORD_LENGTH} characters.`,
        {
          weak_password: { reasons: ["length"] },
        },
      );
    const data = isObject(input.data) ? input.data : {};
    const user = await inTransaction(this.admin, async (client) => {
      // One sign-up per address at a time, so two racing sign-ups cannot both pass the check.
      await client.query(`select pg_advisory_xact_lock(hashtext($1))`, [email]);
      const taken = await client.query(`select 1 from auth.users where lower(email) = $1`, [email]);
      if (taken.rowCount) return undefined;
      const inserted = await client.query<UserRow>(
        `insert into auth.users (id, aud, role, email, encrypted_password, email_confirmed_at,
                                 last_sign_in_at, raw_app_meta_data, raw_user_meta_data, created_at, updated_at)
         values (gen_random_uuid(), 'authenticated', 'authenticated', $1,
                 extensions.crypt($2, extensions.gen_salt('bf')), now(), now(),
                 '{"provider":"email","providers":["email"]}', $3, now(), now())
         returning *`,
        [email, password, JSON.stringify(data)],
      );
      const created = inserted.rows[0]!;
      await client.query(
        `insert into auth.identities (provider_id, user_id, identity_data, provider, last_sign_in_at, created_at, updated_at)
         values ($1, $2, $3, 'email', now(), now(), now())`,
        [
          created.id,
          created.id,
          JSON.stringify({ sub: created.id, email, email_verified: true, phone_verified: false }),
        ],
      );
      return created;
    });
    if (!user) throw new AuthError(422, "user_already_exists", "User already registered");
    return this.newSession(user);
  }

  private async token(url: URL, input: Record<string, unknown>) {
    const grant = url.searchParams.get("grant_type");
    if (grant === "password") return this.passwordGrant(input);
    if (grant === "refresh_token") return this.refreshGrant(input);
    throw new AuthError(400, "invalid_credentials", "unsupported_grant_type");
  }

  private async passwordGrant(input: Record<string, unknown>) {
    const email = typeof input.email === "string" ? input.email.trim().toLowerCase() : "";
    const password = typeof input.password === "string" ? input.password : "";
    const found = await this.admin.query<UserRow>(
      `update auth.users set last_sign_in_at = now()
        where email = $1 and encrypted_password is not null and deleted_at is null
          and encrypted_password = extensions.crypt($2, encrypted_password)
        returning *`,
      [email, password],
    );
    const user = found.rows[0];
    if (!user) throw new AuthError(400, "invalid_credentials", "Invalid login credentials");
    return this.newSession(user);
  }

  private async refreshGrant(input: Record<string, unknown>) {
    const token = typeof input.refresh_token === "string" ? input.refresh_token : "";
    if (token.length < 12)
      throw new AuthError(400, "validation_failed", "Refresh token is not valid");
    return inTransaction(this.admin, async (client) => {
      const found = await client.query<{ session_id: string; user_id: string; revoked: boolean }>(
        `select session_id, user_id::uuid as user_id, revoked from auth.refresh_tokens where token = $1 for update`,
        [token],
      );
      const row = found.rows[0];
      if (!row)
        throw new AuthError(
          400,
          "refresh_token_not_found",
          "Invalid Refresh Token: Refresh Token Not Found",
        );
      if (row.revoked)
        throw new AuthError(
          400,
          "refresh_token_already_used",
          "Invalid Refresh Token: Already Used",
        );
      await client.query(
        `update auth.refresh_tokens set revoked = true, updated_at = now() where token = $1`,
        [token],
      );
      const next = newRefreshToken();
      await client.query(
        `insert into auth.refresh_tokens (token, session_id, user_id, parent, revoked, created_at, updated_at)
         values ($1, $2, $3, $4, false, now(), now())`,
        [next, row.session_id, row.user_id, token],
      );
      await client.query(
        `update auth.sessions set refreshed_at = now(), updated_at = now() where id = $1`,
        [row.session_id],
      );
      const users = await client.query<UserRow>(`select * from auth.users where id = $1`, [
        row.user_id,
      ]);
      const user = users.rows[0];
      if (!user)
        throw new AuthError(
          400,
          "refresh_token_not_found",
          "Invalid Refresh Token: Refresh Token Not Found",
        );
      return this.sessionBody(user, row.session_id, next);
    });
  }

  private async currentUser(req: IncomingMessage) {
    const { user } = await this.sessionOf(req);
    return userBody(user);
  }

  private async logout(req: IncomingMessage, scope: string): Promise<void> {
    const { user, sessionId } = await this.sessionOf(req);
    if (scope === "local") {
      await this.admin.query(`delete from auth.sessions where id = $1`, [sessionId]);
    } else if (scope === "others") {
      await this.admin.query(`delete from auth.sessions where user_id = $1 and id <> $2`, [
        user.id,
        sessionId,
      ]);
    } else {
      await this.admin.query(`delete from auth.sessions where user_id = $1`, [user.id]);
    }
  }

  /** The signed-in user and session of a request's bearer token, or the hosted refusal. */
  private async sessionOf(req: IncomingMessage): Promise<{ user: UserRow; sessionId: string }> {
    const token = bearer(req);
    if (!token)
      throw new AuthError(401, "no_authorization", "This endpoint requires a valid Bearer token");
    const verified = await this.secrets.verify(token);
    if ("error" in verified) {
      const detail =
        verified.error === "JWT expired"
          ? "token has invalid claims: token is expired"
          : "signature is invalid";
      throw new AuthError(
        403,
        "bad_jwt",
        `invalid JWT: unable to parse or verify signature, ${detail}`,
      );
    }
    const claims = verified.claims;
    if (typeof claims.sub !== "string")
      throw new AuthError(403, "bad_jwt", "invalid claim: missing sub claim");
    const sessionId = String(claims.session_id ?? "");
    const found = await this.admin.query<UserRow & { session_ok: boolean }>(
      `select u.*, exists(select 1 from auth.sessions s where s.id::text = $2 and s.user_id = u.id) as session_ok
         from auth.users u where u.id::text = $1`,
      [claims.sub, sessionId],
    );
    const user = found.rows[0];
    if (!user)
      throw new AuthError(403, "user_not_found", "User from sub claim in JWT does not exist");
    if (!user.session_ok)
      throw new AuthError(
        403,
        "session_not_found",
        "Session from session_id claim in JWT does not exist",
      );
    return { user, sessionId };
  }

  private async newSession(user: UserRow) {
    const sessionId = randomUUID();
    const refresh = newRefreshToken();
    await this.admin.query(
      `insert into auth.sessions (id, user_id, created_at, updated_at, aal) values ($1, $2, now(), now(), 'aal1')`,
      [sessionId, user.id],
    );
    await this.admin.query(
      `insert into auth.refresh_tokens (token, session_id, user_id, revoked, created_at, updated_at)
       values ($1, $2, $3, false, now(), now())`,
      [refresh, sessionId, user.id],
    );
    return this.sessionBody(user, sessionId, refresh);
  }

  private async sessionBody(user: UserRow, sessionId: string, refreshToken: string) {
    const now = Math.floor(Date.now() / 1000);
    const exp = now + ACCESS_TOKEN_SECONDS;
    const claims: Claims = {
      iss: this.issuer,
      sub: user.id,
      aud: "authenticated",
      exp,
      iat: now,
      email: user.email,
      phone: "",
      app_metadata: user.raw_app_meta_data ?? {},
      user_metadata: user.raw_user_meta_data ?? {},
      role: "authenticated",
      aal: "aal1",
      amr: [{ method: "password", timestamp: now }],
      session_id: sessionId,
      is_anonymous: false,
    };
    return {
      access_token: await this.secrets.sign(claims),
      token_type: "bearer",
      expires_in: ACCESS_TOKEN_SECONDS,
      expires_at: exp,
      refresh_token: refreshToken,
      user: userBody(user),
    };
  }
}

async function inTransaction<T>(
  pool: pg.Pool,
  work: (client: pg.PoolClient) => Promise<T>,
): Promise<T> {
  const client = await pool.connect();
  try {
    await client.query("begin");
    const result = await work(client);
    await client.query("commit");
    return result;
  } catch (e) {
    await client.query("rollback");
    throw e;
  } finally {
    client.release();
  }
}

function userBody(user: UserRow) {
  const iso = (d: Date | null) => (d ? d.toISOString() : undefined);
  const identityData = {
    email: user.email,
    email_verified: true,
    phone_verified: false,
    sub: user.id,
  };
  return {
    id: user.id,
    aud: "authenticated",
    role: "authenticated",
    email: user.email,
    email_confirmed_at: iso(user.email_confirmed_at),
    phone: "",
    confirmed_at: iso(user.email_confirmed_at),
    last_sign_in_at: iso(user.last_sign_in_at),
    app_metadata: user.raw_app_meta_data ?? { provider: "email", providers: ["email"] },
    user_metadata: { ...identityData, ...(user.raw_user_meta_data ?? {}) },
    identities: [
      {
        identity_id: user.id,
        id: user.id,
        user_id: user.id,
        identity_data: identityData,
        provider: "email",
        last_sign_in_at: iso(user.last_sign_in_at),
        created_at: iso(user.created_at),
        updated_at: iso(user.updated_at),
        email: user.email,
      },
    ],
    created_at: iso(user.created_at),
    updated_at: iso(user.updated_at),
    is_anonymous: false,
  };
}

function sendAuthError(req: IncomingMessage, res: ServerResponse, e: AuthError): void {
  const version = req.headers["x-supabase-api-version"];
  const headers: Record<string, string> = { "x-sb-error-code": e.errorCode };
  if (typeof version === "string" && version >= "2024-01-01") {
    headers["X-Supabase-Api-Version"] = "2024-01-01";
    sendJson(res, e.status, { code: e.errorCode, message: e.message, ...e.extra }, headers);
  } else {
    sendJson(
      res,
      e.status,
      { code: e.status, error_code: e.errorCode, msg: e.message, ...e.extra },
      headers,
    );
  }
}

async function body(req: IncomingMessage): Promise<Record<string, unknown>> {
  try {
    const parsed = await readJson(req);
    return isObject(parsed) ? parsed : {};
  } catch (e) {
    if (e instanceof BodyTooLarge) throw e;
    throw new AuthError(400, "bad_json", "Could not parse request body as JSON");
  }
}

function isObject(v: unknown): v is Record<string, unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

/** A 12-character lower-case alphanumeric token, the form the hosted server accepts. */
function newRefreshToken(): string {
  const alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
  return [...randomBytes(12)].map((b) => alphabet[b % alphabet.length]).join("");
}
