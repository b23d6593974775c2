/// <reference types="vite/client" />

interface ImportMetaEnv {
  readonly VITE_MIRU_API_BASE?: string;
}
