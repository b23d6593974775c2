import { useVerComo } from "./verComo";
import { useSessao } from "./contexto";
import { useTemaDoServidor, useTemaParaServidor } from "./temaComServidor";

/**
 * The user's theme follows their profile both ways. While the panel is seen as someone
 * else, that person's theme is neither applied here nor overwritten with ours.
 */
export function TemaComServidor() {
  const { cliente, eu } = useSessao();
  const { vendo } = useVerComo();
  const proprio = vendo === null;
  useTemaDoServidor(eu, proprio);
  useTemaParaServidor(cliente, proprio && eu !== null);
  return null;
}
