export const VERSAO_PAGINA = "0.2.0";
